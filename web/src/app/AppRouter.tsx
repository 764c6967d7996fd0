import { useEffect } from 'react';
import { Navigate, Outlet, Route, Routes } from 'react-router';
import dayjs from 'dayjs';
import timezone from 'dayjs/plugin/timezone';
import utc from 'dayjs/plugin/utc';
import { MenuManagementPage } from '@/features/admin/MenuManagementPage';
import { RoleManagementPage } from '@/features/admin/RoleManagementPage';
import { UserManagementPage } from '@/features/admin/UserManagementPage';
import { AboutRovalt } from '@/features/shell/AboutRovalt';
import { ComingSoon } from '@/features/shell/ComingSoon';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { Login } from '@/features/shell/Login';
import { ProtectedRoute } from '@/features/shell/ProtectedRoute';
import { SplashScreen } from '@/features/shell/SplashScreen';
import { useAuthStore } from '@/stores/authStore';

dayjs.extend(utc);
dayjs.extend(timezone);

// Until the main layout exists, the signed-in screens are drawn in this plain frame.
function AppFrame() {
  return (
    <div className="min-h-screen bg-slate-50 text-slate-800 dark:bg-slate-950 dark:text-slate-100">
      <Outlet />
      <GlobalAlertListener />
    </div>
  );
}

export function AppRouter() {
  const initialized = useAuthStore((s) => s.initialized);
  const user = useAuthStore((s) => s.user);

  useEffect(() => {
    dayjs.tz.setDefault('Asia/Jakarta');
  }, []);

  if (!initialized) return <SplashScreen />;
  return (
    <Routes>
      <Route path="/login" element={user ? <Navigate to="/app" replace /> : <Login />} />
      <Route
        path="/app"
        element={
          <ProtectedRoute>
            <AppFrame />
          </ProtectedRoute>
        }
      >
        <Route index element={<ComingSoon />} />
        <Route path="about" element={<AboutRovalt />} />
        <Route path="pengaturan" element={<Navigate to="user" replace />} />
        <Route path="pengaturan/user" element={<UserManagementPage />} />
        <Route path="pengaturan/menu" element={<MenuManagementPage />} />
        <Route path="pengaturan/role" element={<RoleManagementPage />} />
        <Route path="*" element={<ComingSoon />} />
      </Route>
      <Route path="*" element={<Navigate to={user ? '/app' : '/login'} replace />} />
    </Routes>
  );
}
