// Icon names used by the menu table, the workspace table and the palette, each imported on its
// own so the bundle carries only these. A name missing here (the menu table's "Books") gets the
// caller's fallback.
import {
  Activity,
  Award,
  Banknote,
  BarChart2,
  BookOpen,
  Box,
  Building2,
  Calculator,
  CalendarCheck,
  CalendarCheck2,
  CalendarClock,
  CheckSquare,
  ClipboardList,
  Cpu,
  Database,
  DatabaseZap,
  FileBarChart,
  FileSpreadsheet,
  FileText,
  FileWarning,
  Globe,
  History,
  House,
  Info,
  Key,
  KeyRound,
  Layers,
  LayoutDashboard,
  Leaf,
  Menu,
  Settings,
  Settings2,
  ShieldAlert,
  ShieldCheck,
  Sliders,
  SlidersHorizontal,
  SlidersVertical,
  Star,
  Terminal,
  Trash2,
  TrendingUp,
  UserCheck,
  Users,
  Wrench,
  type LucideIcon,
} from 'lucide-react';

// prettier-ignore
export const ICONS: Readonly<Record<string, LucideIcon>> = {
  Activity, Award, Banknote, BarChart2, BookOpen, Box, Building2, Calculator, CalendarCheck,
  CalendarCheck2, CalendarClock, CheckSquare, ClipboardList, Cpu, Database, DatabaseZap,
  FileBarChart, FileSpreadsheet, FileText, FileWarning, Globe, History, House, Info, Key, KeyRound,
  Layers, LayoutDashboard, Leaf, Menu, Settings, Settings2, ShieldAlert, ShieldCheck, Sliders,
  SlidersHorizontal, SlidersVertical, Star, Terminal, Trash2, TrendingUp, UserCheck, Users, Wrench,
};

export function iconFor(name: string | undefined, fallback: LucideIcon): LucideIcon {
  return (name !== undefined && Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name] : undefined) ?? fallback;
}
