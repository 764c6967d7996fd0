export { PageNav, SearchField } from '@/components/PageControls';
