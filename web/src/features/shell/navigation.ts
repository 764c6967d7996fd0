// The drawer's search and the palette's list, apart from their components.
import { QUICK_ENTRIES, type FavoriteForm, type MenuNode, type PaletteItem } from '@/lib/menus';

/**
 * The nodes kept by a drawer search: a node stays when its name holds the trimmed, lower-cased
 * text or a descendant stays, keeping only the children that stay. An empty text keeps all.
 */
export function filterMenuTree(tree: readonly MenuNode[], query: string): MenuNode[] {
  const q = query.trim().toLowerCase();
  if (!q) return [...tree];
  const walk = (nodes: readonly MenuNode[]): MenuNode[] =>
    nodes.flatMap((n) => {
      const children = walk(n.children);
      return n.name.toLowerCase().includes(q) || children.length > 0 ? [{ ...n, children }] : [];
    });
  return walk(tree);
}

const FAVORITE_CATEGORY = '⭐ Form Favorit Saya';

/** Favourites, then the quick entries, then every leaf of the tree in tree order. */
export function paletteItems(favorites: readonly FavoriteForm[], tree: readonly MenuNode[]): PaletteItem[] {
  const items: PaletteItem[] = favorites.map((f) => ({ id: `fav-${f.id}`, name: f.title, path: f.path, category: FAVORITE_CATEGORY, icon: 'Star' }));
  items.push(...QUICK_ENTRIES);
  const leaf = (n: MenuNode, category: string): PaletteItem => ({ id: n.id, name: n.name, path: n.path, category, icon: n.icon || 'FileText' });
  const walk = (nodes: readonly MenuNode[], category: string) => {
    for (const n of nodes) {
      if (n.children.length > 0) walk(n.children, n.name);
      else items.push(leaf(n, category));
    }
  };
  walk(tree, 'Menu');
  return items;
}

export const PALETTE_FIRST = 30;

/** The rows shown for a query: the first 30 without one, else every item whose name, path or category holds it. */
export function filterPalette(items: readonly PaletteItem[], query: string): PaletteItem[] {
  const q = query.trim().toLowerCase();
  if (!q) return items.slice(0, PALETTE_FIRST);
  return items.filter((i) => [i.name, i.path, i.category].some((f) => f.toLowerCase().includes(q)));
}
