// The mapping from an escaping exception to a result code.
#include "platform/guard.h"

#include <new>

namespace platform {

HRESULT CurrentExceptionResult() noexcept {
    try {
        throw;
    } catch (const ComError& error) {
        return FAILED(error.Code()) ? error.Code() : E_UNEXPECTED;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

}  // namespace platform
