/* The section of CHARPOS_FROZEN data (platform/FrozenData.h) on whole pages
 * of its own, after the program's other data: a runner process can then
 * make exactly these pages read-only. */
SECTIONS
{
  charpos_frozen : ALIGN(4096)
  {
    KEEP(*(charpos_frozen))
    . = ALIGN(4096);
  }
}
INSERT AFTER .data;
