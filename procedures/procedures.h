#pragma once
// Every request and reply record of the remote procedures.

#include "procedures/parse_response.h"
#include "procedures/procedure.h"
#include "procedures/routes_nodes.h"
#include "procedures/rules_mode.h"
#include "procedures/settings_logs.h"
#include "procedures/signin_accounts.h"
