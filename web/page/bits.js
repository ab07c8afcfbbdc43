// Bits read off a pulse train for comparing two captures of one remote:
// each mark and space pair is a bit by its length against the median of the
// pairs, the long leader and gaps left out, eight bits a byte.

export function bitsOf(durations) {
  const pairs = [];
  for (let i = 0; i + 1 < durations.length; i += 2) pairs.push({ i, total: durations[i] + durations[i + 1] });
  const sorted = pairs.map((p) => p.total).sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)] || 0;
  const bits = [], at = [];
  for (const p of pairs) {
    if (p.total > 4 * median) continue; // a leader or a gap
    bits.push(p.total > 1.4 * median ? '1' : '0');
    at.push(p.i);
  }
  // With most pairs short, the long ones are the ones; with most long, the reverse holds.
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
