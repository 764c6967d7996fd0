import type { ComponentType } from 'react';
import { MenuManagementPage } from '@/features/admin/MenuManagementPage';
import { RoleManagementPage } from '@/features/admin/RoleManagementPage';
import { UserManagementPage } from '@/features/admin/UserManagementPage';
import { SqlAnalyzerPage } from '@/features/console/SqlAnalyzerPage';
import { DashboardPage } from '@/features/dashboard/DashboardPage';
import { LaporanBulanan } from '@/features/lapbul/LaporanBulanan';
import { LapbulBprMapping } from '@/features/lapbul/LapbulBprMapping';
import { LapbulMultiTab } from '@/features/lapbul/LapbulMultiTab';
import { ReportPage } from '@/features/lapbul/ReportPage';
import { FormEntryBuku } from '@/features/obox/FormEntryBuku';
import { OboxProsesLaporan } from '@/features/obox/OboxProsesLaporan';
import { OboxSetup } from '@/features/obox/setup/OboxSetup';
import { BackupRestorePage } from '@/features/maintenance/BackupRestorePage';
import { PatchAplikasi } from '@/features/maintenance/PatchAplikasi';
import { SchedulerConfigPage } from '@/features/maintenance/SchedulerConfigPage';
import { SlikProsesLaporan, SlikProsesLunasLaporan } from '@/features/slik/SlikProsesLaporan';
import { SlikKeuanganListPage } from '@/features/slik/debtor/SlikKeuanganListPage';
import { SlikPemilikListPage } from '@/features/slik/debtor/SlikPemilikListPage';
import { SlikSetup } from '@/features/slik/setup/SlikSetup';
import { SCVReport } from '@/features/scv/report/SCVReport';
import { ScvProsesLaporan } from '@/features/scv/ScvProsesLaporan';
import { SCVSetup } from '@/features/scv/setup/SCVSetup';
import { SlikHistoryPage } from '@/features/slik/history/SlikHistoryPage';
import { DebiusRegistrationPage } from '@/features/slik/registers/DebiusRegistrationPage';
import { HapusTagihRegistrationPage } from '@/features/slik/registers/HapusTagihRegistrationPage';
import { SlikReportPage } from '@/features/slik/report/SlikReportPage';
import { AboutRovalt } from '@/features/shell/AboutRovalt';
import { RbbProsesLaporan } from '@/features/rbb/RbbProsesLaporan';
import { ComingSoon } from '@/features/shell/ComingSoon';
import { CrsPage } from '@/features/crs/CrsPage';
import { InsidentalProsesLaporan } from '@/features/events/insidental/InsidentalProsesLaporan';
import { SaftProsesLaporan } from '@/features/events/saft/SaftProsesLaporan';
import { PkapProsesLaporan } from '@/features/events/pkap/PkapProsesLaporan';
import { LsfProsesLaporan } from '@/features/events/lsf/LsfProsesLaporan';
import { SipesatPage } from '@/features/sipesat/SipesatPage';
import { LTBPRProses } from '@/features/ltbpr/LTBPRProses';
import { TksPage } from '@/features/tks/TksPage';
import { TksRasioStandalonePage } from '@/features/tks/TksRasioStandalonePage';
import { getRouteConfig } from '@/lib/workspaceRoutes';

// The component behind each screen name of the workspace table. A screen still to be built
// shows the placeholder until its line names it.
// prettier-ignore
export const WORKSPACE_SCREENS: Readonly<Record<string, ComponentType>> = {
  Dashboard:                  DashboardPage,
  LaporanBulanan:             LaporanBulanan,
  ReportPage:                 ReportPage,
  LapbulBprMapping:           LapbulBprMapping,
  LapbulDataPokok:            ComingSoon,
  LapbulMultiTab:             LapbulMultiTab,
  SlikProsesLaporan:          SlikProsesLaporan,
  SlikProsesLunasLaporan:     SlikProsesLunasLaporan,
  SlikReportPage:             SlikReportPage,
  SlikHistoryPage:            SlikHistoryPage,
  SlikSetup:                  SlikSetup,
  SlikKeuanganListPage:       SlikKeuanganListPage,
  SlikPemilikListPage:        SlikPemilikListPage,
  DebiusRegistrationPage:     DebiusRegistrationPage,
  HapusTagihRegistrationPage: HapusTagihRegistrationPage,
  ScvProsesLaporan:           ScvProsesLaporan,
  SCVReport:                  SCVReport,
  SCVSetup:                   SCVSetup,
  LTBPRProses:                LTBPRProses,
  RbbProsesLaporan:           RbbProsesLaporan,
  OboxProsesLaporan:          OboxProsesLaporan,
  FormEntryBuku:              FormEntryBuku,
  OboxSetup:                  OboxSetup,
  TksPage:                    TksPage,
  TksRasioStandalonePage:     TksRasioStandalonePage,
  InsidentalProsesLaporan,
  SaftProsesLaporan,
  PkapProsesLaporan,
  LsfProsesLaporan,
  SipesatPage:                SipesatPage,
  CrsPage:                    CrsPage,
  PatchAplikasi:              PatchAplikasi,
  SqlAnalyzerPage:            SqlAnalyzerPage,
  BackupRestorePage:          BackupRestorePage,
  UserManagementPage:         UserManagementPage,
  MenuManagementPage:         MenuManagementPage,
  RoleManagementPage:         RoleManagementPage,
  SchedulerConfigPage:        SchedulerConfigPage,
  AboutRovalt:                AboutRovalt,
  ImportData:                 ComingSoon,
};

/** The screen an address shows through the workspace table (aliases included), or null. */
export function resolveScreen(path: string): ComponentType | null {
  const entry = getRouteConfig(path);
  if (!entry) return null;
  return WORKSPACE_SCREENS[entry.screen] ?? ComingSoon;
}
