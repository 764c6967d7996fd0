import { useEffect } from 'react';
import { Navigate, Route, Routes } from 'react-router';
import dayjs from 'dayjs';
import timezone from 'dayjs/plugin/timezone';
import utc from 'dayjs/plugin/utc';
import { UpdateModal } from '@/features/maintenance/UpdateModal';
import { ComingSoon } from '@/features/shell/ComingSoon';
import { Login } from '@/features/shell/Login';
import { MainLayout } from '@/features/shell/MainLayout';
import { ProtectedRoute } from '@/features/shell/ProtectedRoute';
import { SplashScreen } from '@/features/shell/SplashScreen';
import { ROUTE_REDIRECTS, WORKSPACE_ROUTES } from '@/lib/workspaceRoutes';
import { useAuthStore } from '@/stores/authStore';
import { resolveScreen, WORKSPACE_SCREENS } from './workspaceScreens';

dayjs.extend(utc);
dayjs.extend(timezone);

const HOME = '/app';
const childPath = (address: string) => address.slice(HOME.length + 1);

// Under /app: the home screen, one route per workspace address, the redirects, the placeholder.
// The layout draws the workspace screens in their tabs itself and reaches these routes only for
// addresses the workspace table does not know.
function appRoutes() {
  const Home = WORKSPACE_SCREENS[WORKSPACE_ROUTES[HOME].screen] ?? ComingSoon;
  return [
    <Route key="index" index element={<Home />} />,
    ...Object.entries(WORKSPACE_ROUTES)
      .filter(([address]) => address !== HOME)
      .map(([address, entry]) => {
        const Screen = WORKSPACE_SCREENS[entry.screen] ?? ComingSoon;
        return <Route key={address} path={childPath(address)} element={<Screen />} />;
      }),
    ...Object.entries(ROUTE_REDIRECTS).map(([from, to]) => <Route key={from} path={childPath(from)} element={<Navigate to={to} replace />} />),
    <Route key="*" path="*" element={<ComingSoon />} />,
  ];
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
            <MainLayout resolveScreen={resolveScreen} updateDialog={<UpdateModal />} />
          </ProtectedRoute>
        }
      >
        {appRoutes()}
      </Route>
      <Route path="*" element={<Navigate to={user ? '/app' : '/login'} replace />} />
    </Routes>
  );
}
