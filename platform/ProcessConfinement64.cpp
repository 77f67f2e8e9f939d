// The 64-bit system call numbers, apart: their names are the 32-bit table's.
#include <asm/unistd_64.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include "platform/ProcessConfinementRules.h"

void AddEmulatorRules64(std::vector<FilterRule>& rules) {
#define RULES rules
#include "platform/ProcessConfinementCalls.inc"
#undef RULES
}
