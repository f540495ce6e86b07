#pragma once
// Every request and reply record of the remote procedures.

#include "shared/procedures/parse_response.h"
#include "shared/procedures/procedure.h"
#include "shared/procedures/routes_nodes.h"
#include "shared/procedures/rules_mode.h"
#include "shared/procedures/settings_logs.h"
#include "shared/procedures/signin_accounts.h"
