#include "modules/slik/slik_handler.h"

namespace rovalt::slik {

const std::vector<SlikRoute> kSlikRoutes = {
    {"POST", "/create-laporan",        &SlikHandler::CreateLaporan},
    {"POST", "/delete-laporan",        &SlikHandler::DeleteLaporan},
    {"POST", "/update-status-laporan", &SlikHandler::UpdateStatusLaporan},
    {"POST", "/generate-excel-folder", &SlikHandler::GenerateExcelFolder},
    {"POST", "/import-excel-folder",   &SlikHandler::ImportExcelFolder},
    {"POST", "/generate-txt-folder",   &SlikHandler::GenerateTxtFolder},
};

}  // namespace rovalt::slik
