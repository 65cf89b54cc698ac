/*
 * Raises program errors for broken invariants, and turns a caught exception into text by
 * rethrowing it so that the catch clauses can sort it by type.
 */
#include "base/abort.h"

#include "base/result.h"

namespace zelvar {

void result_value_of_error(const std::string& message) {
  abort::abort("result: value taken from an error: " + message);
}

namespace abort {

void abort(std::string_view message) { throw program_error(std::string(message)); }

std::string exception_message(std::exception_ptr e) {
  // Must come first: rethrowing a null pointer is undefined.
  if (!e) return "unknown exception";
  try {
    std::rethrow_exception(e);
  } catch (const broken_pipe_exception&) {
    return "Broken pipe";
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace abort
}  // namespace zelvar
