// Database access of the operators' tool.
#pragma once

#include "db/engine/DbDriver.h"
#include "db/schema/Schema.h"

// The schema engine a service text names; false for an unknown form.
bool Admin_SchemaEngine(const char* service, SchemaEngine* engine);

// Opens a driver for the service with the login of the environment
// variables WELFRAST_LOGIN and WELFRAST_PASSWORD (empty when unset); nullptr
// and the status on failure.
DbDriver* Admin_Connect(const char* service, int flags, int* status);
