// The page: its views (start, learn, compare, remotes, decode and encode),
// each a few handlers over the API and the signal plot.
import { api, enc, follow } from './api.js';
import { SignalPlot } from './plot.js';
import { bitsOf, compareBits } from './bits.js';

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children.filter((c) => c !== null && c !== undefined));
  return node;
};
const say = (text, warn = false) => { $('status').textContent = text; $('status').className = warn ? 'warn' : ''; };
const failed = (e) => say(e.message, true);

// What the tests and the benchmark read: when a captured key reached the
// page and when its plot was drawn.
window.irlearner = { captures: [] };

// ---- views
function show(view) {
  for (const b of document.querySelectorAll('nav button'))
    b.toggleAttribute('aria-current', b.dataset.view === view) || b.removeAttribute('aria-current');
  for (const s of document.querySelectorAll('main > section')) s.hidden = s.id !== `view-${view}`;
  if (view === 'remotes') listRemotes();
  if (view === 'codes') loadProtocols();
}
for (const b of document.querySelectorAll('nav button')) b.addEventListener('click', () => show(b.dataset.view));

// ---- a learned or decoded code on a plot, with its decode
function describe(decoded) {
  if (!decoded || !decoded.length) return 'no protocol fits';
  const d = decoded[0];
  return `${d.name} ${Object.entries(d.parameters).map(([k, v]) => `${k}=${v}`).join(' ')}`;
}

function codePanel(title, durations, info, layout, decoded) {
  const plot = new SignalPlot(title);
  const box = el('div', { className: 'code' },
    el('p', { className: 'decoded' }, el('strong', { textContent: describe(decoded) })), plot.root);
  plot.setSignal(durations, info);
  if (layout) {
    plot.setOverlay([...layout.intro_us, ...layout.repeat_us],
      layout.protocol === 'inferred' ? 'inferred IRP rendered' : 'decode rendered');
    plot.setFields(layout.fields);
  }
  box.plot = plot;
  return box;
}

// A signal no protocol names: the structure found in it, in words.
function inferredText(inferred) {
  if (!inferred) return null;
  if (!inferred.irp) return el('p', { className: 'muted', textContent: `No structure found: ${inferred.why || ''}` });
  const sections = (inferred.sections || []).map((s) => s.hex).join(' | ');
  return el('p', {}, el('strong', { textContent: 'Inferred: ' }),
    `${inferred.coding}, ${inferred.bits} bits ${inferred.bit_order || ''}, unit ${inferred.unit_us} µs, ${inferred.repeat}; ${sections} `,
    el('code', { textContent: inferred.irp }));
}

// learned: learn's JSON; extra: what the capture's event adds (layout, warning).
function learnedPanel(learned, extra = {}) {
  const durations = learned.durations_us;
  const info = { carrierHz: learned.frequency_hz, repeatFrom: learned.repeat_pairs ? 2 * learned.intro_pairs : -1 };
  const panel = codePanel('The learned signal', durations, info, extra.layout, learned.decoded);
  const inferred = inferredText(learned.inferred);
  if (inferred) panel.append(inferred);
  if (extra.warning) panel.append(el('p', { className: 'warn', textContent: extra.warning }));
  panel.append(el('details', {}, el('summary', { textContent: 'Pronto' }), el('code', { textContent: learned.pronto })));
  return panel;
}

// ---- start
async function detect() {
  $('next-step').textContent = 'Looking for the learner…';
  try {
    const found = await api('GET', '/api/learner');
    $('learner-info').replaceChildren(
      el('dt', { textContent: 'Port' }), el('dd', { textContent: found.port }),
      el('dt', { textContent: 'Type' }), el('dd', { textContent: String(found.hardware_type) }),
      el('dt', { textContent: 'Version' }), el('dd', { textContent: found.version.join(' · ') }));
    $('next-step').textContent = 'The learner is ready: open Learn, press “Learn a key” and press a key on your remote, aimed at the learner.';
  } catch (e) {
    $('learner-info').replaceChildren();
    $('next-step').textContent = `No learner answered (${e.message}): plug it in and press “Scan all ports”.`;
  }
}
$('detect').addEventListener('click', detect);
$('scan').addEventListener('click', async () => {
  say('Scanning the serial ports…');
  try {
    const ports = await api('GET', '/api/ports');
    say(`${ports.found.length} learner(s) found`);
    $('ports').replaceChildren(...ports.found.map((p) => el('button', {
      type: 'button', textContent: `Use type ${p.hardware_type} on ${p.port}`,
      onclick: async () => { try { await api('POST', '/api/port', { port: p.port }); detect(); } catch (e) { failed(e); } },
    })));
  } catch (e) { failed(e); }
});

// ---- learn
let learning = null;
let lastCaptured = null; // the latest capture's event: the code, its fields, the warning
async function learnOnce() {
  $('learn-cancel').disabled = false;
  $('learn-go').disabled = true;
  try {
    const learned = await api('POST', '/api/learn', { single: $('learn-single').checked });
    // The capture's event may come just after the answer.
    const matches = () => lastCaptured && lastCaptured.learned.pronto === learned.pronto;
    for (let i = 0; i < 50 && !matches(); i++) await new Promise((r) => setTimeout(r, 10));
    return { learned, extra: matches() ? lastCaptured : {} };
  } finally {
    $('learn-cancel').disabled = true;
    $('learn-go').disabled = false;
  }
}
$('learn-go').addEventListener('click', async () => {
  try { learning = (await learnOnce()).learned; } catch (e) { failed(e); }
});
$('learn-cancel').addEventListener('click', () => api('POST', '/api/learn/cancel').catch(failed));

follow({
  armed: () => { say('Armed: press a key on the remote, aimed at the learner.'); $('learn-hint').textContent = 'Waiting for a key…'; },
  captured: (event) => {
    const reached = performance.now();
    lastCaptured = event;
    const learned = event.learned;
    const panel = learnedPanel(learned, event);
    $('learn-result').replaceChildren(panel);
    panel.plot.draw();
    window.irlearner.captures.push({ reached, drawn: performance.now(), decoded: describe(learned.decoded) });
    $('learn-hint').textContent = '';
    say(`Captured: ${describe(learned.decoded)}`);
  },
  cancelled: () => { say('Cancelled'); $('learn-hint').textContent = ''; },
  sending: (e) => say(`Sending ${e.what}…`),
  stopped: () => say('Stopped sending'),
  error: (e) => say(e.error, true),
});

// ---- compare
const compareCodes = { a: null, b: null };
for (const b of document.querySelectorAll('[data-learn]'))
  b.addEventListener('click', async () => {
    try {
      const { learned } = await learnOnce();
      $(`cmp-${b.dataset.learn}`).value = learned.pronto;
    } catch (e) { failed(e); }
  });

async function signalOf(text) {
  const read = await api('POST', '/api/signals', { code: text });
  if (!read.keys.length) throw new Error('no code in that text');
  const k = read.keys[0];
  return { durations: [...k.intro_us, ...k.repeat_us], carrierHz: k.carrier_hz, introLength: k.intro_us.length };
}

$('cmp-go').addEventListener('click', async () => {
  try {
    const [a, b] = await Promise.all([signalOf($('cmp-a').value), signalOf($('cmp-b').value)]);
    const bitsA = bitsOf(a.durations), bitsB = bitsOf(b.durations);
    const cmp = compareBits(bitsA, bitsB);
    const pa = new SignalPlot('Capture A'), pb = new SignalPlot('Capture B');
    pa.setSignal(a.durations, { carrierHz: a.carrierHz });
    pb.setSignal(b.durations, { carrierHz: b.carrierHz });
    pa.setOverlay(b.durations, 'B over A');
    pa.setHighlight(cmp.durations);
    pb.setHighlight(cmp.durations);
    const row = (name, bits) => el('p', { className: 'bits' }, el('strong', { textContent: `${name} ` }),
      ...bits.bytes.map((byte, i) => {
        const span = el('span', { className: 'byte' });
        for (let j = 0; j < byte.length; j++)
          span.append(el('span', { className: cmp.bits.has(i * 8 + j) ? 'd' : '', textContent: byte[j] }));
        return span;
      }));
    $('cmp-result').replaceChildren(
      el('p', { textContent: cmp.bits.size ? `${cmp.bits.size} bit(s) differ, in byte(s) ${[...cmp.bytes].join(', ')}` : 'The bits are the same.' }),
      row('A', bitsA), row('B', bitsB), pa.root, pb.root);
  } catch (e) { failed(e); }
});

// ---- remotes
let openRemote = null;
async function listRemotes() {
  try {
    const remotes = await api('GET', '/api/remotes');
    $('remote-list').replaceChildren(...remotes.map((r) => el('li', {},
      el('button', { type: 'button', textContent: r.name, onclick: () => open(r.name) }))));
    if (!remotes.length) $('remote-list').append(el('li', { className: 'muted', textContent: 'No remotes yet: record or import one.' }));
  } catch (e) { failed(e); }
}

let formats = null;
async function open(name) {
  openRemote = name;
  try {
    const remote = await api('GET', `/api/remotes/${enc(name)}`);
    formats ??= await api('GET', '/api/formats');
    const keys = remote.keys || [];
    const list = el('ul', { className: 'keys', ariaLabel: `Keys of ${name}` });
    keys.forEach((key, index) => list.append(keyRow(name, key, index, keys.length)));
    const select = el('select', { ariaLabel: 'Export format' },
      ...formats.filter((f) => f.writes).map((f) => el('option', { value: f.name, textContent: `${f.name} (${f.extensions})` })));
    const link = el('a', { textContent: 'Export', href: '#' });
    const setLink = () => { link.href = `/api/remotes/${enc(name)}?format=${enc(select.value)}`; link.download = ''; };
    select.addEventListener('change', setLink);
    setLink();
    $('remote-view').replaceChildren(
      el('h3', { textContent: name }), list,
      el('p', {}, select, ' ', link, ' ',
        el('button', { type: 'button', textContent: 'Delete remote', onclick: async () => {
          if (!confirm(`Delete ${name}?`)) return;
          await api('DELETE', `/api/remotes/${enc(name)}`).catch(failed);
          $('remote-view').replaceChildren(); listRemotes();
        } })));
    enableDrag(list, name);
  } catch (e) { failed(e); }
}

function keyRow(remote, key, index, count) {
  const name = key.name;
  const path = `/api/remotes/${enc(remote)}/keys/${enc(name)}`;
  const move = (to) => api('PATCH', path, { position: to }).then(() => open(remote)).catch(failed);
  const send = el('button', { type: 'button', textContent: 'Send', title: 'Hold to send continuously' });
  // Sent while held: the press starts it, the release stops it.
  // The release is watched on the window: the list may be drawn anew while
  // the button is held, and a lost release must not leave the learner sending.
  let held = false, sending = null;
  const stop = () => {
    if (!held) return;
    held = false;
    for (const type of ['pointerup', 'pointercancel', 'blur']) window.removeEventListener(type, stop);
    // After the send has started, whatever its answer.
    sending.finally(() => api('POST', '/api/stop').catch(failed));
  };
  const start = (e) => {
    e.preventDefault();
    if (held) return;
    held = true;
    for (const type of ['pointerup', 'pointercancel', 'blur']) window.addEventListener(type, stop);
    sending = api('POST', '/api/send', { remote, key: name }).catch((err) => failed(err));
  };
  send.addEventListener('pointerdown', start);
  send.addEventListener('pointerleave', stop);
  send.addEventListener('keydown', (e) => { if ((e.key === ' ' || e.key === 'Enter') && !e.repeat) start(e); });
  send.addEventListener('keyup', (e) => { if (e.key === ' ' || e.key === 'Enter') stop(); });
  const li = el('li', { draggable: true, tabIndex: 0 },
    el('span', { className: 'name', textContent: name }),
    el('span', { className: 'decode', textContent: key.decode || (key.decoded ? describe(key.decoded) : '') }),
    send,
    el('button', { type: 'button', textContent: '↑', ariaLabel: `Move ${name} up`, disabled: index === 0, onclick: () => move(index - 1) }),
    el('button', { type: 'button', textContent: '↓', ariaLabel: `Move ${name} down`, disabled: index === count - 1, onclick: () => move(index + 1) }),
    el('button', { type: 'button', textContent: 'Rename', onclick: async () => {
      const to = prompt(`New name for ${name}`, name);
      if (to && to !== name) await api('PATCH', path, { name: to }).then(() => open(remote)).catch(failed);
    } }),
    el('button', { type: 'button', textContent: 'Duplicate', onclick: async () => {
      const to = prompt(`Name of the copy of ${name}`, `${name} copy`);
      if (to) await api('POST', `/api/remotes/${enc(remote)}/duplicate/${enc(name)}`, { name: to }).then(() => open(remote)).catch(failed);
    } }),
    el('button', { type: 'button', textContent: 'Delete', onclick: async () => {
      await api('DELETE', path).then(() => open(remote)).catch(failed);
    } }));
  li.dataset.key = name;
  li.dataset.index = index;
  li.addEventListener('keydown', (e) => {
    if (e.target !== li || !e.altKey) return;
    if (e.key === 'ArrowUp' && index > 0) move(index - 1);
    if (e.key === 'ArrowDown' && index < count - 1) move(index + 1);
  });
  return li;
}

function enableDrag(list, remote) {
  let dragged = null;
  list.addEventListener('dragstart', (e) => { dragged = e.target.closest('li'); dragged.classList.add('dragging'); });
  list.addEventListener('dragend', () => dragged?.classList.remove('dragging'));
  list.addEventListener('dragover', (e) => e.preventDefault());
  list.addEventListener('drop', (e) => {
    e.preventDefault();
    const target = e.target.closest('li');
    if (!dragged || !target || target === dragged) return;
    api('PATCH', `/api/remotes/${enc(remote)}/keys/${enc(dragged.dataset.key)}`, { position: Number(target.dataset.index) })
      .then(() => open(remote)).catch(failed);
  });
}

async function importFile(file) {
  const name = file.name.replace(/[^A-Za-z0-9 _.+-]/g, '_').replace(/^[._-]+/, '') || 'imported';
  try {
    const text = await file.text();
    // Kept as our JSON under the file's name without its extensions (tv.lircd.conf: tv.json).
    const done = await api('PUT', `/api/remotes/${enc(`${name.split('.')[0] || 'imported'}.json`)}`, text);
    say(`Imported ${done.keys} key(s) as ${done.remote} (read as ${done.read_as})`);
    await listRemotes();
    open(done.remote);
  } catch (e) { failed(e); }
}
$('import-file').addEventListener('change', (e) => { if (e.target.files[0]) importFile(e.target.files[0]); });
const drop = $('drop');
drop.addEventListener('dragover', (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => { e.preventDefault(); drop.classList.remove('over'); if (e.dataTransfer.files[0]) importFile(e.dataTransfer.files[0]); });

// ---- record: each key named, learned, then kept, learned again or skipped
const usual = ['power', 'vol+', 'vol-', 'mute', 'ch+', 'ch-', 'up', 'down', 'left', 'right', 'ok', 'menu', 'back',
  'input', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9'];
$('rec-usual').append(...usual.map((n) => el('button', { type: 'button', textContent: n, onclick: () => {
  const area = $('rec-keys');
  area.value = area.value.trim() ? `${area.value.trim()}, ${n}` : n;
} })));

$('rec-start').addEventListener('click', async () => {
  const remote = $('rec-remote').value.trim();
  const names = $('rec-keys').value.split(/[\n,]/).map((s) => s.trim()).filter(Boolean);
  if (!remote || !names.length) return say('Name the remote and its keys first.', true);
  const step = $('rec-step');
  const kept = new Map();
  try {
    const existing = await api('GET', `/api/remotes/${enc(remote)}`);
    for (const k of existing.keys || []) if (k.pronto) kept.set(k.pronto, k.name);
  } catch { /* a new remote */ }
  for (let i = 0; i < names.length; i++) {
    const key = names[i];
    step.replaceChildren(el('p', { className: 'lead', textContent: `Key ${i + 1} of ${names.length}: press “${key}” on the remote.` }));
    let learned, extra;
    try { ({ learned, extra } = await learnOnce()); } catch (e) { failed(e); return; }
    const same = kept.get(learned.pronto);
    const choice = await new Promise((resolve) => {
      step.replaceChildren(
        el('p', { className: 'lead', textContent: `“${key}”: ${describe(learned.decoded)}` }),
        same ? el('p', { className: 'warn', textContent: `This code equals the key “${same}” already recorded.` }) : null,
        learnedPanel(learned, extra),
        el('p', {},
          el('button', { type: 'button', textContent: 'Keep', onclick: () => resolve('keep') }), ' ',
          el('button', { type: 'button', textContent: 'Retry', onclick: () => resolve('retry') }), ' ',
          el('button', { type: 'button', textContent: 'Skip', onclick: () => resolve('skip') })));
      step.querySelector('button').focus();
    });
    if (choice === 'retry') { i--; continue; }
    if (choice === 'skip') continue;
    try {
      await api('POST', `/api/remotes/${enc(remote)}/keys`, { name: key, code: learned, replace: false });
      kept.set(learned.pronto, key);
    } catch (e) { failed(e); i--; }
  }
  step.replaceChildren(el('p', { className: 'lead', textContent: `Recorded ${remote}.` }));
  await listRemotes();
  open(remote.includes('.') ? remote : `${remote}.json`);
});

// ---- decode and encode
$('dec-go').addEventListener('click', async () => {
  const text = $('dec-text').value;
  const out = $('dec-result');
  try {
    const read = await api('POST', '/api/signals', { code: text });
    const panels = [];
    for (const key of read.keys) {
      const durations = [...key.intro_us, ...key.repeat_us];
      const micro = durations.map((d, i) => (i % 2 ? `-${d}` : `+${d}`)).join(' ');
      const result = (await api('POST', '/api/decode', { code: micro }).catch(() => [{}]))[0] || {};
      const decoded = result.decoded || [];
      // A signal no protocol names is laid out by its inferred IRP.
      const asked = decoded.length ? { protocol: decoded[0].name, parameters: decoded[0].parameters }
        : result.inferred && result.inferred.irp ? { irp: result.inferred.irp } : null;
      const layout = asked ? await api('POST', '/api/layout', asked).catch(() => null) : null;
      const info = { carrierHz: key.carrier_hz, duty: key.duty_cycle, repeatFrom: key.repeat_us.length ? key.intro_us.length : -1 };
      const panel = codePanel(`Key ${key.name}`, durations, info, layout, decoded);
      panel.prepend(el('h4', { textContent: `${key.name} (read as ${read.format})` }));
      const inferred = inferredText(result.inferred);
      if (inferred) panel.append(inferred);
      panels.push(panel);
    }
    out.replaceChildren(...panels);
  } catch (e) { out.replaceChildren(el('p', { className: 'warn', textContent: e.message })); }
});

let protocols = null;
async function loadProtocols() {
  if (protocols) return;
  protocols = await api('GET', '/api/protocols').catch(() => []);
  $('enc-protocol').replaceChildren(...protocols.map((p) => el('option', { value: p.name, textContent: p.name })));
  $('enc-protocol').value = protocols.some((p) => p.name === 'NEC1') ? 'NEC1' : protocols[0]?.name;
  showParams();
}
function showParams() {
  const p = protocols.find((x) => x.name === $('enc-protocol').value);
  $('enc-params').replaceChildren(...(p?.parameters || '').split(' ').filter(Boolean).map((range) => {
    const [name, span] = range.split(':');
    return el('label', {}, `${name} `, el('input', { type: 'number', name, size: 6, title: span, placeholder: span, className: 'param' }), ' ');
  }));
}
$('enc-protocol').addEventListener('change', showParams);
$('enc-go').addEventListener('click', async () => {
  const protocol = $('enc-protocol').value;
  const parameters = {};
  for (const input of document.querySelectorAll('#enc-params input')) if (input.value !== '') parameters[input.name] = Number(input.value);
  const out = $('enc-result');
  try {
    const code = await api('POST', '/api/encode', { protocol, parameters });
    const layout = await api('POST', '/api/layout', { protocol, parameters }).catch(() => null);
    const panel = learnedPanel({ ...code, decoded: [{ name: protocol, parameters }] }, { layout });
    const remote = el('input', { value: openRemote || 'my-remote', ariaLabel: 'Remote' });
    const key = el('input', { value: 'key', ariaLabel: 'Key name' });
    panel.append(el('p', {},
      el('button', { type: 'button', textContent: 'Send once', onclick: () => api('POST', '/api/send', { code, once: true }).catch(failed) }), ' ',
      'Add to ', remote, ' as ', key, ' ',
      el('button', { type: 'button', textContent: 'Add', onclick: () => api('POST', `/api/remotes/${enc(remote.value)}/keys`, { name: key.value, code, replace: false })
        .then(() => say(`Added ${key.value} to ${remote.value}`)).catch(failed) })));
    out.replaceChildren(panel);
  } catch (e) { out.replaceChildren(el('p', { className: 'warn', textContent: e.message })); }
});

detect();
