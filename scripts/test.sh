#!/usr/bin/env bash
# Installs what is needed, builds Orvane and runs every test headless.
# ORVANE_SANITIZE=1 does it in build-sanitize, under AddressSanitizer and
# UndefinedBehaviorSanitizer: the first report ends the test that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
build="$root/build"
if [ "${ORVANE_SANITIZE:-0}" = 1 ]; then
  build="$root/build-sanitize"
  # Full stacks for leaks, so that a suppressed library's leak is told from
  # ours; off: two checks that only the system libraries trip (xkbcommon's
  # strndup of counted names, WebEngine's sized deletes).
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:detect_leaks=1:fast_unwind_on_malloc=0:intercept_strndup=0:new_delete_type_mismatch=0"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$root/scripts/sanitizer-leaks.supp:print_suppressions=0"
  # Mesa draws without its LLVM JIT: llvmpipe registers the unwind tables of
  # the code it compiles, and a full-stack malloc inside libgcc's lookup of
  # them unwinds into that lookup again and deadlocks on its lock (a web
  # view on Xvfb hangs its program).
  export GALLIUM_DRIVER=softpipe DRAW_USE_LLVM=0
fi
bash "$root/scripts/headless-env.sh" \
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
