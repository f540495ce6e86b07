#pragma once
// Whether any client is still reading a long line off the main loop, with the lines that came
// behind it: tests that settle the event loop wait for these too.

namespace qv {

bool rpcLinesWaiting();

} // namespace qv
