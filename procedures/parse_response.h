#pragma once
// The reply record of a procedure, read from the data object of its reply.

#include <memory>

#include "procedures/procedure.h"

// Throws the reader's type or format error (or GeneralError for a sign-in reply of neither form)
// when the data breaks a reading rule.
std::unique_ptr<IProcedureResponse> parseRPCResponse(RPCProcedureName procedure, const Json& data);
