#!/usr/bin/env bash
# The Qt backend's drawing test on the X server of run_with_display.sh, as
# when Qt serves "/S" on X (named by TEZ_SAVER_BACKEND): what each yield
# flushes must be on the screen, and a frame's yield waits for the display.
set -euo pipefail
QT_BACKEND_TEST_ON_X=1 "$1/qt_backend_test" --gtest_filter='Contract.DrawingReachesTheDisplayAtTheNextYield:Contract.FrameYieldsKeepToTheDisplay:QtBackend.OrdinaryYieldsBetweenFramesHoldTheFrameBack'
