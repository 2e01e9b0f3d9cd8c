# SPDX-License-Identifier: Apache-2.0
# A test that fails with MESSAGE: stands for a suite that cannot be built.
message(FATAL_ERROR "${MESSAGE}")
