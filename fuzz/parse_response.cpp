// parseRPCResponse on arbitrary data, for every procedure. Input: a procedure's wire name (or
// "*" for all of them) on the first line, then the data object's JSON text. A reply of any shape
// must give its record or a decode error; and a record, once read, always writes itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "procedures/procedures.h"
#include "runtime/logger.h"
#include "shared/errors.h"

namespace {

void readAs(RPCProcedureName procedure, const Json& data) {
    try {
        const auto record = parseRPCResponse(procedure, data);
        if (record->name() != procedure)
            __builtin_trap();
        (void)json::dump(record->toJson());
    } catch (const JsonTypeError&) {
    } catch (const JsonFormatError&) {
    } catch (const NoElementError&) {
    } catch (const GeneralError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    // Readers log what they skip; at fuzzing speed that floods the output and slows the run.
    static const bool quiet = [] {
        logger().setSink([](const QString&) {});
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(bytes), bytes ? size : 0);
    const auto newline = input.find('\n');
    const std::string_view head = newline == std::string_view::npos ? "" : input.substr(0, newline);
    const std::string_view body =
        newline == std::string_view::npos ? input : input.substr(newline + 1);

    Json data;
    try {
        data = json::parse(body);
    } catch (const JsonFormatError&) {
        return 0;
    }

    if (head == "*") {
        for (std::size_t i = 0; i < enumCount<RPCProcedureName>(); ++i)
            readAs(static_cast<RPCProcedureName>(i), data);
        return 0;
    }
    if (const auto named = enumFromName<RPCProcedureName>(head)) {
        readAs(*named, data);
        return 0;
    }
    // A mangled name still picks a procedure, so that mutations keep exploring readers.
    std::size_t pick = 0;
    for (const char c : head)
        pick = pick * 31 + static_cast<unsigned char>(c);
    readAs(static_cast<RPCProcedureName>(pick % enumCount<RPCProcedureName>()), data);
    return 0;
}
