/*
 * Maps the module's HTTP method and path pairs to the SipesatHandler members that serve them, two
 * of them sharing one path.
 */
#include "modules/sipesat/sipesat_handler.h"

namespace rovalt::sipesat {

const std::vector<SipesatRoute> kSipesatRoutes = {
    {"GET",  "/config",       &SipesatHandler::GetConfig},
    {"POST", "/config",       &SipesatHandler::SaveConfig},
    {"GET",  "/data",         &SipesatHandler::GetData},
    {"GET",  "/export-excel", &SipesatHandler::ExportExcel},
};

}  // namespace rovalt::sipesat
