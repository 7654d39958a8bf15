// A store whose every call is timed into the metrics' latency histogram
// (metrics.h), around the store the server opened: what the operator sees
// as the database's latency is the call's whole time as a handler waits for
// it, a pooled connection's wait included.
#pragma once

#include <memory>

#include "server/metrics.h"
#include "server/store.h"

namespace server {

std::unique_ptr<Store> measureStore(Store& store, Metrics& metrics);

}  // namespace server
