// Bits read off a pulse train for comparing two captures of one remote:
// each mark and space pair is a bit, long or short against the midpoint of
// the shortest and the longest pair of data, the leader and gaps (four times
// the shortest pair or more) left out; eight bits a byte.

export function bitsOf(durations) {
  const pairs = [];
  for (let i = 0; i + 1 < durations.length; i += 2) pairs.push({ i, total: durations[i] + durations[i + 1] });
  const shortest = Math.min(...pairs.map((p) => p.total));
  const data = pairs.filter((p) => p.total < 4 * shortest);
  const longest = Math.max(...data.map((p) => p.total));
  // One length only: every bit reads 0.
  const threshold = longest > 1.3 * shortest ? (shortest + longest) / 2 : Infinity;
  const bits = data.map((p) => (p.total > threshold ? '1' : '0'));
  const at = data.map((p) => p.i);
  const bytes = [];
  for (let i = 0; i < bits.length; i += 8) bytes.push(bits.slice(i, i + 8).join(''));
  return { bits, at, bytes };
}

export function compareBits(a, b) {
  const differ = new Set(), bytes = new Set(), durations = [];
  const n = Math.max(a.bits.length, b.bits.length);
  for (let i = 0; i < n; i++) {
    if (a.bits[i] === b.bits[i]) continue;
    differ.add(i);
    bytes.add(Math.floor(i / 8));
    if (a.at[i] !== undefined) durations.push(a.at[i], a.at[i] + 1);
  }
  return { bits: differ, bytes, durations };
}
