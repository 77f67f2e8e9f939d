# Sourced by run.sh and test.sh: sets $jobs, the number of build jobs, from
# CMAKE_BUILD_PARALLEL_LEVEL, else JOBS, else the number of processors. A
# value that is no whole number of at least 1 is refused.
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-${JOBS:-$(nproc)}}
case $jobs in
  '' | *[!0-9]* | 0*)
    echo "$(basename "$0"): the number of build jobs must be a whole number of at least 1, not '$jobs'" \
      "(from CMAKE_BUILD_PARALLEL_LEVEL or JOBS)" >&2
    exit 2
    ;;
esac
