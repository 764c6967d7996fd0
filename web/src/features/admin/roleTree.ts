import type { MenuItem } from './adminApi';

export interface MenuNode {
  menu: MenuItem;
  children: MenuNode[];
}

export const isActive = (m: MenuItem) => Number(m.aktif) === 1;

/**
 * The grant tree of the active entries: an entry hangs under its parent when that parent is an
 * active entry too, else at the top; siblings by `order_num` ascending, ties in list order.
 */
export function buildGrantTree(active: readonly MenuItem[]): MenuNode[] {
  const nodes = new Map<string, MenuNode>();
  for (const m of active) nodes.set(m.menu_id, { menu: m, children: [] });
  const roots: MenuNode[] = [];
  for (const m of active) {
    const node = nodes.get(m.menu_id)!;
    const parent = m.parent_id && m.parent_id !== m.menu_id ? nodes.get(m.parent_id) : undefined;
    (parent ? parent.children : roots).push(node);
  }
  const sortAll = (list: MenuNode[]) => {
    list.sort((a, b) => (Number(a.menu.order_num) || 0) - (Number(b.menu.order_num) || 0));
    list.forEach((n) => sortAll(n.children));
  };
  sortAll(roots);
  return roots;
}

function collectIds(node: MenuNode, into: string[]): string[] {
  into.push(node.menu.menu_id);
  node.children.forEach((c) => collectIds(c, into));
  return into;
}

/** Every node of the tree by id. */
export function indexTree(roots: readonly MenuNode[]): Map<string, MenuNode> {
  const index = new Map<string, MenuNode>();
  const walk = (n: MenuNode) => {
    index.set(n.menu.menu_id, n);
    n.children.forEach(walk);
  };
  roots.forEach(walk);
  return index;
}

/**
 * The checked set after a click on `id`. Checking takes the node's subtree and every ancestor
 * reached through `parent_id` among the active entries; a parent id that is no active entry is
 * checked too and ends the walk, so a grant never lacks the entry the navigation hangs it on.
 * Unchecking takes the subtree away and leaves the ancestors.
 */
export function toggleGrant(checked: ReadonlySet<string>, id: string, index: ReadonlyMap<string, MenuNode>): Set<string> {
  const next = new Set(checked);
  const node = index.get(id);
  const subtree = node ? collectIds(node, []) : [id];
  if (checked.has(id)) {
    subtree.forEach((s) => next.delete(s));
    return next;
  }
  subtree.forEach((s) => next.add(s));
  const seen = new Set<string>([id]);
  let parent = node?.menu.parent_id ?? null;
  while (parent && !seen.has(parent)) {
    seen.add(parent);
    next.add(parent);
    parent = index.get(parent)?.menu.parent_id ?? null;
  }
  return next;
}

/** The share of active entries that the checked set covers, in whole percent. */
export function coveragePercent(checkedCount: number, activeCount: number): number {
  return activeCount > 0 ? Math.round((checkedCount / activeCount) * 100) : 0;
}

export function nodeMatches(menu: MenuItem, query: string): boolean {
  const q = query.trim().toLowerCase();
  if (!q) return false;
  return [menu.menu_name, menu.menu_id, menu.path].some((f) => (f ?? '').toLowerCase().includes(q));
}
