#!/usr/bin/env bash
# Benchmarks: our processing in-process, then our plug-ins against Debian's open-source delays.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The peers: Calf Vintage Delay, ZamDelay (LV2 and VST3), ACE Delay (Ardour's LV2 set).
qo_install_packages calf-plugins zam-plugins ardour-lv2-plugins
qo_configure
cmake --build "$QO_BUILD" --parallel "$(qo_jobs)" --target qodelay-bench qodelay-hosted-bench
"$QO_BUILD/qodelay-bench"
"$QO_BUILD/qodelay-hosted-bench"
