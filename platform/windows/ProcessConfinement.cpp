// The emulation that --counts shuts in (namespaces, Landlock, seccomp) runs
// only in the Linux build: the Windows build counts nothing by emulation, and
// its runner is contained by its job object. Nothing of the Linux file here.
