// The bounds the metrics endpoint keeps, whatever its clients send.
#pragma once

#include <cstddef>

namespace qtx::serve {

struct MetricsLimits {
  // A request must arrive whole, and its answer be taken, within this time; an idle kept-alive
  // connection is closed after it too. Slow senders and readers cannot hold a connection longer.
  int requestTimeoutMs = 5000;
  // Answers written but not yet taken by the client before the connection reads no further.
  std::size_t maxUnansweredRequests = 8;
  // Connections open at once; more wait in the kernel's queue. The descriptor limit lowers it
  // so that the devices always find descriptors.
  std::size_t maxConnections = 64;
  // Descriptors kept free for the devices, their terminals and locks.
  std::size_t reservedDescriptors = 128;
  // After the system refused a descriptor (EMFILE), accepting pauses this long.
  int acceptRetryMs = 500;
};

// maxConnections lowered to what the soft descriptor limit leaves after the reserve (at least 1).
std::size_t ConnectionCapFor(const MetricsLimits& limits, std::size_t descriptorLimit);

}  // namespace qtx::serve
