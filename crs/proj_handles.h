#pragma once

#include <proj.h>

#include <memory>
#include <string>

// The owners of PROJ's handles, for the few files that talk to PROJ itself.

struct ProjContextDeleter {
  void operator()(PJ_CONTEXT* context) const noexcept { proj_context_destroy(context); }
};
struct ProjObjectDeleter {
  void operator()(PJ* pj) const noexcept { proj_destroy(pj); }
};
using ContextPtr = std::unique_ptr<PJ_CONTEXT, ProjContextDeleter>;
using PjPtr = std::unique_ptr<PJ, ProjObjectDeleter>;

// A context of its own that stays offline and keeps PROJ's log off standard error: its reasons
// reach the user inside our messages instead. Null when PROJ cannot start.
inline ContextPtr MakeQuietProjContext() {
  ContextPtr context(proj_context_create());
  if (context) {
    proj_log_level(context.get(), PJ_LOG_NONE);
    proj_context_set_enable_network(context.get(), 0);
  }
  return context;
}

// MakeQuietProjContext, or `Error("PROJ could not start")` thrown when PROJ cannot start.
template <typename Error>
ContextPtr StartQuietProjContext() {
  ContextPtr context = MakeQuietProjContext();
  if (!context) throw Error("PROJ could not start");
  return context;
}

// What PROJ says went wrong last in `context`, or `otherwise` when it says nothing.
inline std::string ProjContextProblem(PJ_CONTEXT* context, const char* otherwise) {
  const int error = proj_context_errno(context);
  const char* const text = error != 0 ? proj_context_errno_string(context, error) : nullptr;
  return text != nullptr ? text : otherwise;
}
