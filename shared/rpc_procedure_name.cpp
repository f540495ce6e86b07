/*
 * Gives a procedure's text form by prefixing its enumerator name, as in
 * RPCProcedureName.get_all_routes.
 */
#include "shared/rpc_procedure_name.h"

QString rpcProcedureText(RPCProcedureName procedure) {
    return QStringLiteral("RPCProcedureName.") + enumQName(procedure);
}
