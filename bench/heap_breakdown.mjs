// Where a page's JS heap goes: a heap snapshot through CDP, its dominator tree, and the largest
// objects by retained size (what would be freed with them), each named by what holds it. For the
// browser benchmarks' heap figures; slow (seconds) and memory-hungry, so it runs once a figure.

/** Takes a snapshot (after a collection) and parses it. */
async function snapshot(cdp) {
  const chunks = [];
  const onChunk = (p) => chunks.push(p.chunk);
  cdp.on('HeapProfiler.addHeapSnapshotChunk', onChunk);
  try {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false, captureNumericValue: false });
  } finally {
    cdp.off('HeapProfiler.addHeapSnapshotChunk', onChunk);
  }
  return JSON.parse(chunks.join(''));
}

/**
 * The snapshot's graph with retained sizes: `retained[i]` of node i (nodes numbered from 0, the
 * root first), its dominator `idom[i]`, and what each node is (`describe(i)`).
 */
export function analyse(snap) {
  const meta = snap.snapshot.meta;
  const nf = meta.node_fields.length;
  const ef = meta.edge_fields.length;
  const nType = meta.node_fields.indexOf('type');
  const nName = meta.node_fields.indexOf('name');
  const nSize = meta.node_fields.indexOf('self_size');
  const nEdges = meta.node_fields.indexOf('edge_count');
  const eType = meta.edge_fields.indexOf('type');
  const eName = meta.edge_fields.indexOf('name_or_index');
  const eTo = meta.edge_fields.indexOf('to_node');
  const nodeTypes = meta.node_types[0];
  const edgeTypes = meta.edge_types[0];
  const weak = edgeTypes.indexOf('weak');
  const { nodes, edges, strings } = snap;
  const n = nodes.length / nf;
  const firstEdge = new Uint32Array(n + 1);
  for (let i = 0; i < n; i++) firstEdge[i + 1] = firstEdge[i] + nodes[i * nf + nEdges] * ef;
  const target = (e) => edges[e + eTo] / nf;
  const followed = (e) => edges[e + eType] !== weak;

  // Post-order from the root over strong edges (iterative DFS).
  const post = new Int32Array(n).fill(-1);
  const order = new Uint32Array(n);
  const seen = new Uint8Array(n);
  const stack = new Uint32Array(n);
  const cursor = new Uint32Array(n);
  let top = 0;
  let count = 0;
  stack[top++] = 0;
  seen[0] = 1;
  cursor[0] = firstEdge[0];
  while (top > 0) {
    const v = stack[top - 1];
    let pushed = false;
    while (cursor[v] < firstEdge[v + 1]) {
      const e = cursor[v];
      cursor[v] += ef;
      if (!followed(e)) continue;
      const w = target(e);
      if (seen[w]) continue;
      seen[w] = 1;
      cursor[w] = firstEdge[w];
      stack[top++] = w;
      pushed = true;
      break;
    }
    if (!pushed) {
      top--;
      post[v] = count;
      order[count++] = v;
    }
  }

  // Predecessors of every reachable node (by post-order number).
  const predCount = new Uint32Array(count + 1);
  for (let v = 0; v < n; v++) {
    if (post[v] < 0) continue;
    for (let e = firstEdge[v]; e < firstEdge[v + 1]; e += ef) if (followed(e) && post[target(e)] >= 0) predCount[post[target(e)] + 1]++;
  }
  for (let i = 0; i < count; i++) predCount[i + 1] += predCount[i];
  const preds = new Uint32Array(predCount[count]);
  const fill = predCount.slice(0, count);
  for (let v = 0; v < n; v++) {
    if (post[v] < 0) continue;
    for (let e = firstEdge[v]; e < firstEdge[v + 1]; e += ef) if (followed(e) && post[target(e)] >= 0) preds[fill[post[target(e)]]++] = post[v];
  }

  // Dominators (Cooper, Harvey and Kennedy), on post-order numbers; the root is count - 1.
  const root = count - 1;
  const dom = new Int32Array(count).fill(-1);
  dom[root] = root;
  const intersect = (a, b) => {
    while (a !== b) {
      while (a < b) a = dom[a];
      while (b < a) b = dom[b];
    }
    return a;
  };
  for (let changed = true; changed; ) {
    changed = false;
    for (let b = root - 1; b >= 0; b--) {
      let d = -1;
      for (let k = predCount[b]; k < predCount[b + 1]; k++) {
        const p = preds[k];
        if (dom[p] < 0) continue;
        d = d < 0 ? p : intersect(p, d);
      }
      if (d >= 0 && dom[b] !== d) {
        dom[b] = d;
        changed = true;
      }
    }
  }
  const retained = new Float64Array(n);
  const idom = new Int32Array(n).fill(-1);
  for (let b = 0; b < count; b++) retained[order[b]] = nodes[order[b] * nf + nSize];
  for (let b = 0; b < root; b++) {
    if (dom[b] < 0) continue;
    idom[order[b]] = order[dom[b]];
    retained[order[dom[b]]] += retained[order[b]];
  }

  const typeOf = (i) => nodeTypes[nodes[i * nf + nType]];
  const nameOf = (i) => strings[nodes[i * nf + nName]];
  const edgeName = (e) => (edgeTypes[edges[e + eType]] === 'element' || edgeTypes[edges[e + eType]] === 'hidden' ? `[${edges[e + eName]}]` : String(strings[edges[e + eName]]));
  /** The first few holders of node i: "<holder>.<edge>". */
  const holders = (i, max = 3) => {
    const out = [];
    const b = post[i];
    for (let k = predCount[b]; k < predCount[b + 1] && out.length < max; k++) {
      const p = order[preds[k]];
      for (let e = firstEdge[p]; e < firstEdge[p + 1]; e += ef)
        if (target(e) === i) {
          out.push(`${nameOf(p).slice(0, 30) || typeOf(p)}.${edgeName(e)}`);
          break;
        }
    }
    return out;
  };
  const elements = (i) => {
    let k = 0;
    for (let e = firstEdge[i]; e < firstEdge[i + 1]; e += ef) if (edgeTypes[edges[e + eType]] === 'element') k++;
    return k;
  };
  let strongSize = 0;
  for (let b = 0; b < count; b++) strongSize += nodes[order[b] * nf + nSize];
  return { n, retained, idom, typeOf, nameOf, holders, elements, total: strongSize };
}

/**
 * The heap of the page behind `cdp` in MB and its largest holders: every object retaining at
 * least `minMb` that its dominator does not merely pass on (a holder retaining nearly all of what
 * its big children retain is left out for them), largest first.
 */
export async function heapBreakdown(cdp, { minMb = 0.75, max = 14 } = {}) {
  const g = analyse(await snapshot(cdp));
  const MB = 1048576;
  const big = [];
  for (let i = 0; i < g.n; i++) if (g.retained[i] >= minMb * MB && g.typeOf(i) !== 'synthetic') big.push(i);
  // A holder is shown only when it keeps notably more than its big children together.
  const inChildren = new Map();
  for (const i of big) {
    const d = g.idom[i];
    if (d >= 0) inChildren.set(d, (inChildren.get(d) ?? 0) + g.retained[i]);
  }
  const shown = big
    .filter((i) => g.retained[i] - (inChildren.get(i) ?? 0) >= minMb * MB)
    .sort((a, b) => g.retained[b] - g.retained[a])
    .slice(0, max)
    .map((i) => ({
      mb: g.retained[i] / MB,
      own: (g.retained[i] - (inChildren.get(i) ?? 0)) / MB,
      what: `${g.typeOf(i)} ${g.nameOf(i).slice(0, 40)}`,
      elements: g.elements(i),
      held: g.holders(i).join(', '),
    }));
  return { totalMb: g.total / MB, shown };
}

/** Prints a breakdown as heapBreakdown gives it. */
export function printBreakdown(title, b) {
  if (b.failed) return console.log(`\n${title}: no heap snapshot (${b.failed})`);
  console.log(`\n${title}: ${b.totalMb.toFixed(1)} MB in the snapshot; largest holders (retained MB, of it not in a listed child):`);
  for (const s of b.shown)
    console.log(`  ${s.mb.toFixed(1).padStart(6)} ${s.own.toFixed(1).padStart(6)}  ${s.what}${s.elements ? ` (${s.elements} elements)` : ''}  ← ${s.held}`);
}
