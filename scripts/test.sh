#!/usr/bin/env bash
# The tests: set-up, build, the whole suite through CTest; then the suite again under
# AddressSanitizer, a minute of each fuzzer, and the figures of the run.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

qo_quiet test
qo_install_packages
"$QO_ROOT/tools/fonts/fetch-fonts.sh"
qo_configure
qo_build build "$QO_BUILD"
echo "tests: CTest in ${QO_BUILD#"$QO_ROOT"/}"
(cd "$QO_BUILD" && ctest --output-on-failure --timeout 900 -j "$(qo_jobs)")

"$QO_ROOT/scripts/sanitize.sh" address
QO_FUZZ_SEED="${QO_FUZZ_SEED:-1}" "$QO_ROOT/scripts/fuzz.sh" "${QO_FUZZ_SECONDS:-60}"
"$QO_ROOT/scripts/figures.sh"
