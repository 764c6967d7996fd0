// The chart of accounts as the picker shows it: each account under the account its `kode_induk`
// names, and a search that keeps an account when it or one of its descendants matches.

export interface Perkiraan {
  kode_perk: string;
  kode_induk?: string | null;
  nama_perk?: string | null;
  [key: string]: unknown;
}

export interface PerkiraanNode {
  account: Perkiraan;
  children: PerkiraanNode[];
}

/** Accounts whose parent is not in the list (or is themselves) stand at the top; order as read. */
export function buildPerkiraanTree(accounts: readonly Perkiraan[]): PerkiraanNode[] {
  const nodes = new Map<string, PerkiraanNode>();
  const list: PerkiraanNode[] = [];
  for (const account of accounts) {
    const code = String(account.kode_perk ?? '');
    const node = { account: { ...account, kode_perk: code }, children: [] };
    list.push(node);
    if (!nodes.has(code)) nodes.set(code, node);
  }
  const roots: PerkiraanNode[] = [];
  for (const node of list) {
    const parentCode = String(node.account.kode_induk ?? '');
    const parent = parentCode !== '' && parentCode !== node.account.kode_perk ? nodes.get(parentCode) : undefined;
    // A chart with a loop would hang a recursive drawing; such an account goes to the top.
    if (parent && !descendsFrom(parent, node, nodes)) parent.children.push(node);
    else roots.push(node);
  }
  return roots;
}

function descendsFrom(candidate: PerkiraanNode, node: PerkiraanNode, nodes: Map<string, PerkiraanNode>): boolean {
  const seen = new Set<string>();
  let cur: PerkiraanNode | undefined = candidate;
  while (cur && !seen.has(cur.account.kode_perk)) {
    if (cur === node) return true;
    seen.add(cur.account.kode_perk);
    const up: string = String(cur.account.kode_induk ?? '');
    cur = up !== '' && up !== cur.account.kode_perk ? nodes.get(up) : undefined;
  }
  return false;
}

/** The tree cut to the accounts whose code or name holds `search` (letter case ignored), with their ancestors. */
export function filterPerkiraanTree(tree: readonly PerkiraanNode[], search: string): PerkiraanNode[] {
  const q = search.trim().toLowerCase();
  if (q === '') return [...tree];
  const walk = (nodes: readonly PerkiraanNode[]): PerkiraanNode[] => {
    const out: PerkiraanNode[] = [];
    for (const n of nodes) {
      const own = n.account.kode_perk.toLowerCase().includes(q) || String(n.account.nama_perk ?? '').toLowerCase().includes(q);
      const children = own ? n.children : walk(n.children);
      if (own || children.length > 0) out.push({ account: n.account, children });
    }
    return out;
  };
  return walk(tree);
}

/** A reply of GET /api/perkiraan as accounts; anything else (a failure) is an empty chart. */
export function perkiraanList(body: unknown): Perkiraan[] {
  const list = Array.isArray(body) ? body : body && typeof body === 'object' && Array.isArray((body as { responseData?: unknown }).responseData) ? (body as { responseData: unknown[] }).responseData : [];
  return list.filter((a): a is Perkiraan => !!a && typeof a === 'object' && (a as Perkiraan).kode_perk !== undefined && (a as Perkiraan).kode_perk !== null);
}
