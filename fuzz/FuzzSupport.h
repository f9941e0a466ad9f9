#pragma once

// What every target that reaches Qt's widgets or settings needs before its first input.
namespace FuzzSupport {
// A headless application whose settings and data folders live in a temporary folder (removed at
// exit), so that no input touches the user's files. Call once, from
// LLVMFuzzerInitialize.
void startApplication();
} // namespace FuzzSupport
