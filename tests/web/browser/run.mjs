// The page of `irlearner serve` in a real browser: Debian's Chromium, headless,
// driven by puppeteer-core, against serve on the simulator. The simulator's
// key is NEC1 D=4 F=8, pressed 0.3 s after each arming. Every test saves a
// screenshot in the output folder; the figures of the benchmarks are printed.
// Usage: node run.mjs IRLEARNER OUTDIR   (exit 77: Chromium cannot start here)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const cli = process.argv[2] || process.env.IRLEARNER_CLI;
const out = process.argv[3] || join(tmpdir(), 'irlearner-browser');
mkdirSync(out, { recursive: true });
const dir = mkdtempSync(join(tmpdir(), 'irlearner-web-'));
const remotes = join(dir, 'remotes');
const env = { ...process.env, IRLEARNER_PROFILE: join(dir, 'profile.ini'), XDG_STATE_HOME: join(dir, 'state') };

let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  console.log('SKIP: puppeteer-core is not installed (scripts/setup.sh installs it)');
  process.exit(77);
}

function chromiumPath() {
  for (const candidate of [process.env.CHROMIUM, '/usr/bin/chromium', '/usr/bin/chromium-browser'])
    if (candidate && existsSync(candidate)) return candidate;
  try { return execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim(); } catch { return ''; }
}

// A child whose standard output is read as it comes; stopped by its pid.
function start(args, extraEnv = {}) {
  const child = spawn(cli, args, { env: { ...env, ...extraEnv }, stdio: ['pipe', 'pipe', 'pipe'] });
  child.outText = '';
  child.errText = '';
  child.stdout.on('data', (d) => { child.outText += d; });
  child.stderr.on('data', (d) => { child.errText += d; });
  return child;
}
async function waitFor(predicate, what, ms = 10000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const value = await predicate();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 20));
  }
  throw new Error(`timed out waiting for ${what}`);
}
function stopByPid(child) {
  if (child && child.exitCode === null && child.signalCode === null) process.kill(child.pid, 'SIGTERM');
}

let sim, serve, browser, browserPid, page, address, base;
const figures = {};

before(async () => {
  writeFileSync(join(dir, 'key.json'), execFileSync(cli, ['--quiet', 'encode', '--format', 'json', 'NEC1', 'D=4', 'F=8'], { env }));
  sim = start(['sim', '--signal', join(dir, 'key.json'), '--press-after', '0.3']);
  const pty = await waitFor(() => sim.outText.includes('\n') && sim.outText.split('\n')[0], 'the simulator');
  serve = start(['--port', pty, 'serve', '--remotes', remotes]);
  address = await waitFor(() => serve.outText.includes('\n') && serve.outText.split('\n')[0], 'serve');
  base = new URL(address).origin;
  const args = ['--headless=new', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${join(dir, 'chromium')}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox'); // Chromium refuses to start as root otherwise
  try {
    browser = await puppeteer.launch({ executablePath: chromiumPath(), args, headless: true });
  } catch (e) {
    console.log(`SKIP: Chromium does not start here: ${e.message.split('\n')[0]}`);
    stopByPid(serve); stopByPid(sim);
    process.exit(77);
  }
  browserPid = browser.process()?.pid;
  page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 900 });
});

after(async () => {
  await browser?.close().catch(() => {});
  if (browserPid) try { process.kill(browserPid, 'SIGKILL'); } catch { /* already gone */ }
  stopByPid(serve);
  stopByPid(sim);
  console.log(`figures: ${JSON.stringify(figures)}`);
});

const shot = (name) => page.screenshot({ path: join(out, `${name}.png`), fullPage: true });
const view = (name) => page.click(`nav button[data-view="${name}"]`);
const apiFromPage = (path) => page.evaluate(async (p) => (await fetch(p)).json(), path);

test('the page loads, finds the learner and says what to do next', async () => {
  const started = Date.now();
  await page.goto(address, { waitUntil: 'load' });
  figures.first_load_ms = Date.now() - started;
  assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
  const timing = await page.evaluate(() => {
    const nav = performance.getEntriesByType('navigation')[0];
    const resources = performance.getEntriesByType('resource');
    return { bytes: resources.reduce((a, r) => a + r.transferSize, 0) + nav.transferSize, usable: nav.domContentLoadedEventEnd };
  });
  figures.first_load_bytes = timing.bytes;
  figures.usable_ms = Math.round(timing.usable);
  assert.ok(timing.bytes <= 200 * 1024, `first load ${timing.bytes} bytes`);
  await page.waitForFunction(() => document.getElementById('next-step').textContent.includes('ready'));
  assert.match(await page.$eval('#learner-info', (e) => e.textContent), /IR Learner type 2/);
  await shot('start');
});

test('a learned key appears as its plot, decoded, with the rendering overlaid', async () => {
  await view('learn');
  await page.click('#learn-go');
  await page.waitForFunction(() => window.irlearner.captures.length === 1, { timeout: 15000 });
  const capture = await page.evaluate(() => window.irlearner.captures[0]);
  figures.capture_to_plot_ms = +(capture.drawn - capture.reached).toFixed(2);
  assert.equal(capture.decoded, 'NEC1 D=4 F=8');
  assert.match(await page.$eval('#learn-result', (e) => e.textContent), /NEC1 D=4 F=8/);
  assert.match(await page.$eval('#learn-result .legend', (e) => e.textContent), /decode rendered/);
  await shot('learn');
});

test('three keys are recorded into a new remote, then one renamed and one moved', async () => {
  await view('remotes');
  await page.click('#record summary');
  await page.$eval('#rec-remote', (e) => { e.value = 'tv'; });
  await page.$eval('#rec-keys', (e) => { e.value = 'power, vol+, vol-'; });
  await page.click('#rec-start');
  for (let i = 0; i < 3; i++) {
    await page.waitForFunction((n) => [...document.querySelectorAll('#rec-step button')].some((b) => b.textContent === 'Keep')
      && document.querySelector('#rec-step .lead').textContent.includes(n), { timeout: 15000 }, ['power', 'vol+', 'vol-'][i]);
    if (i === 2) await shot('record');
    await page.evaluate(() => [...document.querySelectorAll('#rec-step button')].find((b) => b.textContent === 'Keep').click());
  }
  await page.waitForFunction(() => document.querySelectorAll('#remote-view ul.keys li').length === 3, { timeout: 10000 });
  let remote = await apiFromPage('/api/remotes/tv.json');
  assert.deepEqual(remote.keys.map((k) => k.name), ['power', 'vol+', 'vol-']);
  // The second key's code equals the first's: the page said so.
  page.once('dialog', (d) => d.accept('volume-down'));
  await page.evaluate(() => [...document.querySelectorAll('#remote-view li')].find((li) => li.dataset.key === 'vol-')
    .querySelector('button:nth-of-type(4)').click());
  await page.waitForFunction(() => [...document.querySelectorAll('#remote-view li')].some((li) => li.dataset.key === 'volume-down'));
  await page.click('#remote-view li[data-key="power"] button[aria-label="Move power down"]');
  await page.waitForFunction(() => document.querySelector('#remote-view li')?.dataset.key === 'vol+');
  remote = await apiFromPage('/api/remotes/tv.json');
  assert.deepEqual(remote.keys.map((k) => k.name), ['vol+', 'power', 'volume-down']);
  await shot('remote');
});

test('the lircd.conf export is the file irlearner convert writes, and imports back', async () => {
  const exported = await page.evaluate(async () => {
    const select = document.querySelector('#remote-view select');
    select.value = 'lirc';
    select.dispatchEvent(new Event('change'));
    const link = [...document.querySelectorAll('#remote-view a')].find((a) => a.textContent === 'Export');
    const response = await fetch(link.href);
    return { disposition: response.headers.get('content-disposition'), text: await response.text() };
  });
  const converted = execFileSync(cli, ['--quiet', 'convert', join(remotes, 'tv.json'), '--to', 'lirc'], { env, encoding: 'utf8' });
  assert.equal(exported.text, converted);
  assert.match(exported.disposition, /filename="tv\.lircd\.conf"/);
  await shot('export');
  // And back in through the file chooser, as a remote of its own.
  writeFileSync(join(dir, 'living-room.lircd.conf'), converted);
  await (await page.$('#import-file')).uploadFile(join(dir, 'living-room.lircd.conf'));
  await page.waitForFunction(() => document.querySelector('#remote-view h3')?.textContent === 'living-room.json');
  assert.match(await page.$eval('#status', (e) => e.textContent), /Imported 3 key\(s\) as living-room\.json \(read as lirc\)/);
  const imported = await apiFromPage('/api/remotes/living-room.json');
  assert.deepEqual(imported.keys.map((k) => k.name), ['vol+', 'power', 'volume-down']);
  await page.evaluate(() => [...document.querySelectorAll('#remote-list button')].find((b) => b.textContent === 'tv.json').click());
  await page.waitForFunction(() => document.querySelector('#remote-view h3')?.textContent === 'tv.json');
});

test('a test-send held down reaches the simulator and stops on release', async () => {
  const from = sim.outText.length;
  const button = await page.$('#remote-view li[data-key="power"] button');
  const box = await button.boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await waitFor(() => sim.outText.slice(from).includes('sending frame'), 'the simulator to send');
  await shot('send');
  await page.mouse.up();
  await waitFor(() => sim.outText.slice(from).includes('stopped'), 'the simulator to stop');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Stopped sending', { timeout: 5000 });
});

test('two codes are compared bit by bit, and a pasted code decoded and plotted', async () => {
  const pronto = (words) => JSON.parse(execFileSync(cli, ['--quiet', 'encode', '--format', 'json', 'NEC1', ...words], { env })).pronto;
  await view('compare');
  await page.$eval('#cmp-a', (e, v) => { e.value = v; }, pronto(['D=4', 'F=8']));
  await page.$eval('#cmp-b', (e, v) => { e.value = v; }, pronto(['D=4', 'F=9']));
  await page.click('#cmp-go');
  await page.waitForFunction(() => document.querySelector('#cmp-result p')?.textContent.includes('differ'));
  // F's lowest bit and its inverted copy's: bytes 3 and 4 of the frame.
  assert.equal(await page.$eval('#cmp-result p', (e) => e.textContent), '2 bit(s) differ, in byte(s) 2, 3');
  assert.equal(await page.$$eval('#cmp-result .bits .d', (d) => d.length), 4);
  await shot('compare');
  await view('codes');
  await page.$eval('#dec-text', (e, v) => { e.value = v; }, pronto(['D=4', 'F=8']));
  await page.click('#dec-go');
  await page.waitForFunction(() => document.querySelector('#dec-result .decoded')?.textContent.includes('NEC1'));
  assert.equal(await page.$eval('#dec-result .decoded', (e) => e.textContent), 'NEC1 D=4 F=8');
  assert.match(await page.$eval('#dec-result .legend', (e) => e.textContent), /decode rendered/);
  await shot('decode');
});

// 48 bits after a 3 ms / 3 ms leader, the last byte the sum of the others:
// no protocol of the file names it. A simulator and a server of its own play it.
const unnamedIrp = '{38k,500}<1,-1|1,-3>(6,-6,B0:8,B1:8,B2:8,B3:8,B4:8,B5:8,1,-40m)'
  + '[B0:0..255=35,B1:0..255=203,B2:0..255=38,B3:0..255=1,B4:0..255=80,B5:0..255=101]';
const unnamedFields = [['B0', 35], ['B1', 203], ['B2', 38], ['B3', 1], ['B4', 80], ['B5', 101]]
  .map(([name, value], i) => ({ name, value, from: 2 + 16 * i, to: 18 + 16 * i, check: i === 5, derived: false }));
const plotOf = (selector) => page.$eval(selector, (e) => {
  const plot = e.closest('.code').plot;
  return { fields: plot.fields.map(({ name, value, from, to, check, derived }) => ({ name, value, from, to, check, derived })),
    signal: plot.signal, overlay: plot.overlay, legend: plot.legend.textContent };
});
// The inferred IRP's rendering lies on the capture: every duration within
// the decoder's tolerance but the gap that ends the frame.
function assertOverlaid(plot) {
  assert.equal(plot.overlay.length, plot.signal.length);
  plot.signal.slice(0, -1).forEach((d, i) => assert.ok(Math.abs(plot.overlay[i] - d) <= 0.1 * d + 60, `#${i}: ${plot.overlay[i]} on ${d}`));
  assert.match(plot.legend, /inferred IRP rendered/);
}

test('a key no protocol names shows its inferred fields, check byte and rendering', { timeout: 60000 }, async () => {
  writeFileSync(join(dir, 'unnamed.json'), execFileSync(cli, ['--quiet', 'encode', '--format', 'json', '--irp', unnamedIrp], { env }));
  const sim2 = start(['sim', '--signal', join(dir, 'unnamed.json'), '--press-after', '0.3']);
  let serve2, page2;
  const main = page;
  try {
    const pty = await waitFor(() => sim2.outText.includes('\n') && sim2.outText.split('\n')[0], 'the second simulator');
    serve2 = start(['--port', pty, 'serve', '--remotes', join(dir, 'remotes2')]);
    const address2 = await waitFor(() => serve2.outText.includes('\n') && serve2.outText.split('\n')[0], 'the second serve');
    page = page2 = await browser.newPage();
    await page.setViewport({ width: 1100, height: 900 });
    await page.goto(address2, { waitUntil: 'load' });
    await page.waitForFunction(() => document.getElementById('next-step').textContent.includes('ready'));
    await view('learn');
    await page.click('#learn-go');
    await page.waitForFunction(() => window.irlearner.captures.length === 1, { timeout: 15000 });
    assert.equal(await page.$eval('#learn-result .decoded', (e) => e.textContent), 'no protocol fits');
    const learned = await plotOf('#learn-result canvas');
    assert.deepEqual(learned.fields, unnamedFields);
    assertOverlaid(learned);
    assert.match(await page.$eval('#learn-result', (e) => e.textContent), /23 CB 26 01 50 65/);
    await shot('learn-inferred');
    // Pasted as text, the same key is laid out the same way.
    await view('codes');
    const micro = learned.signal.map((d, i) => (i % 2 ? `-${d}` : `+${d}`)).join(' ');
    await page.$eval('#dec-text', (e, v) => { e.value = v; }, micro);
    await page.click('#dec-go');
    await page.waitForFunction(() => document.querySelector('#dec-result .legend')?.textContent.includes('inferred'));
    assert.deepEqual((await plotOf('#dec-result canvas')).fields, unnamedFields);
    await shot('decode-inferred');
  } finally {
    page = main;
    await page2?.close().catch(() => {});
    stopByPid(serve2);
    stopByPid(sim2);
  }
});

test('every view fits a phone\'s width', async () => {
  // A phone's viewport reloads the page: a key is learned again to be seen there.
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.waitForFunction(() => document.getElementById('next-step').textContent.includes('ready'));
  await view('learn');
  await page.click('#learn-go');
  await page.waitForFunction(() => window.irlearner.captures.length === 1, { timeout: 15000 });
  for (const name of ['start', 'learn', 'compare', 'remotes', 'codes']) {
    await view(name);
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
    assert.ok(overflow <= 0, `${name} is ${overflow} px wider than the screen`);
  }
  await view('learn');
  await shot('phone');
  await page.setViewport({ width: 1100, height: 900 });
});

test('serve idles at no more than 0.5 % of a core with the page open', { timeout: 30000 }, async () => {
  const ticks = () => readFileSync(`/proc/${serve.pid}/stat`, 'utf8').split(') ')[1].split(' ').slice(11, 13).map(Number).reduce((a, b) => a + b);
  // The held send's stop and the page's reload of the remote settle first.
  await waitFor(async () => (await apiFromPage('/api/status')).running === null, 'serve to be idle');
  await new Promise((r) => setTimeout(r, 2000));
  const before0 = ticks(), t0 = Date.now();
  await new Promise((r) => setTimeout(r, 8000));
  const used = (ticks() - before0) / 100; // clock ticks are 1/100 s on Linux
  figures.idle_core_percent = +(100 * used / ((Date.now() - t0) / 1000)).toFixed(3);
  assert.ok(figures.idle_core_percent <= 0.5, `${figures.idle_core_percent} % of a core`);
});
