// A signal on a time axis: marks high, spaces low, zoomed with the wheel,
// pinch or + and -, panned by dragging or the arrow keys; durations on hover;
// the decode's fields boxed and labelled over it, the repeat part shaded and
// the signal the decode renders drawn over the capture.

const css = (name) => getComputedStyle(document.documentElement).getPropertyValue(name).trim();

export class SignalPlot {
  constructor(title) {
    this.root = document.createElement('figure');
    this.root.className = 'plot';
    this.root.innerHTML = '<div class="tools"></div><canvas tabindex="0" role="img"></canvas><div class="tip" hidden></div>';
    this.tools = this.root.querySelector('.tools');
    this.canvas = this.root.querySelector('canvas');
    this.tip = this.root.querySelector('.tip');
    this.canvas.setAttribute('aria-label', title);
    this.signal = [];
    this.overlay = null;
    this.fields = [];
    this.highlight = new Set();
    this.repeatFrom = -1;
    this.view = { start: 0, span: 1 };
    this.addTools();
    this.listen();
    new ResizeObserver(() => this.draw()).observe(this.canvas);
  }

  addTools() {
    const button = (text, label, action) => {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = text;
      b.setAttribute('aria-label', label);
      b.addEventListener('click', action);
      this.tools.append(b);
    };
    button('+', 'Zoom in', () => this.zoom(0.5, 0.5));
    button('−', 'Zoom out', () => this.zoom(2, 0.5));
    button('Whole', 'Show the whole signal', () => this.reset());
    this.legend = document.createElement('span');
    this.legend.className = 'legend';
    this.tools.append(this.legend);
  }

  // durations: mark, space, ... in microseconds; info: {carrierHz, duty, repeatFrom}
  setSignal(durations, info = {}) {
    this.signal = durations.slice();
    this.info = info;
    this.repeatFrom = info.repeatFrom ?? -1;
    this.total = this.signal.reduce((a, b) => a + b, 0) || 1;
    this.reset();
  }

  setOverlay(durations, label = 'decode rendered') { this.overlay = durations; this.overlayLabel = label; this.draw(); }
  setFields(fields) { this.fields = fields || []; this.draw(); }
  setHighlight(indices) { this.highlight = new Set(indices); this.draw(); }

  reset() { this.view = { start: 0, span: this.total }; this.draw(); }

  zoom(factor, at) {
    const span = Math.min(this.total, Math.max(200, this.view.span * factor));
    const centre = this.view.start + this.view.span * at;
    this.view.start = Math.max(0, Math.min(this.total - span, centre - span * at));
    this.view.span = span;
    this.draw();
  }

  pan(fraction) {
    this.view.start = Math.max(0, Math.min(this.total - this.view.span, this.view.start + this.view.span * fraction));
    this.draw();
  }

  listen() {
    const c = this.canvas;
    c.addEventListener('wheel', (e) => {
      e.preventDefault();
      this.zoom(e.deltaY > 0 ? 1.25 : 0.8, e.offsetX / c.clientWidth);
    }, { passive: false });
    let drag = null;
    c.addEventListener('pointerdown', (e) => { drag = { x: e.clientX, start: this.view.start }; c.setPointerCapture(e.pointerId); });
    c.addEventListener('pointerup', () => { drag = null; });
    c.addEventListener('pointermove', (e) => {
      if (drag) {
        const dt = (drag.x - e.clientX) / c.clientWidth * this.view.span;
        this.view.start = Math.max(0, Math.min(this.total - this.view.span, drag.start + dt));
        this.draw();
      }
      this.hover(e.offsetX, e.offsetY);
    });
    c.addEventListener('pointerleave', () => { this.tip.hidden = true; });
    c.addEventListener('keydown', (e) => {
      const keys = { '+': () => this.zoom(0.5, 0.5), '=': () => this.zoom(0.5, 0.5), '-': () => this.zoom(2, 0.5),
        ArrowLeft: () => this.pan(-0.2), ArrowRight: () => this.pan(0.2), Home: () => this.reset() };
      if (keys[e.key]) { e.preventDefault(); keys[e.key](); }
    });
  }

  indexAt(t) {
    let at = 0;
    for (let i = 0; i < this.signal.length; i++) {
      if (t < at + this.signal[i]) return { i, at };
      at += this.signal[i];
    }
    return null;
  }

  hover(x, y) {
    const t = this.view.start + x / this.canvas.clientWidth * this.view.span;
    const hit = this.indexAt(t);
    if (!hit) { this.tip.hidden = true; return; }
    const field = this.fields.find((f) => (f.from_us !== undefined ? t >= f.from_us && t < f.to_us : hit.i >= f.from && hit.i < f.to));
    this.tip.textContent = `${hit.i % 2 ? 'space' : 'mark'} ${this.signal[hit.i]} µs (#${hit.i})` +
      (field ? ` · ${field.name}=${field.value}` : '');
    this.tip.hidden = false;
    this.tip.style.left = `${Math.min(x + 12, this.canvas.clientWidth - 160)}px`;
    this.tip.style.top = `${y + 40}px`;
  }

  draw() {
    const c = this.canvas, w = c.clientWidth, h = c.clientHeight;
    if (!w || !h) return;
    const ratio = window.devicePixelRatio || 1;
    c.width = w * ratio; c.height = h * ratio;
    const g = c.getContext('2d');
    g.setTransform(ratio, 0, 0, ratio, 0, 0);
    g.clearRect(0, 0, w, h);
    const x = (t) => (t - this.view.start) / this.view.span * w;
    const top = 34, high = 60, low = 130;
    const mark = css('--mark'), fg = css('--fg'), muted = css('--muted'), over = css('--overlay'), diff = css('--diff');
    g.font = '12px system-ui, sans-serif';
    // The repeat part, shaded.
    let at = 0;
    const starts = this.signal.map((d) => { const s = at; at += d; return s; });
    if (this.repeatFrom > 0 && this.repeatFrom < this.signal.length) {
      g.fillStyle = 'rgba(128,128,128,.12)';
      g.fillRect(x(starts[this.repeatFrom]), top - 4, w, low - top + 8);
      g.fillStyle = muted;
      g.fillText('repeat', x(starts[this.repeatFrom]) + 4, low + 18);
    }
    // Fields: a box and its name and value above.
    for (const f of this.fields) {
      if (f.from >= starts.length) continue;
      // By time: a biphase bit starts or ends inside a duration it shares.
      const x0 = x(f.from_us ?? starts[f.from]), x1 = x(f.to_us ?? (f.to < starts.length ? starts[f.to] : at));
      if (x1 < 0 || x0 > w) continue;
      g.strokeStyle = f.derived ? muted : fg;
      g.setLineDash(f.derived ? [3, 3] : []);
      g.strokeRect(x0, top - 6, x1 - x0, low - top + 10);
      g.setLineDash([]);
      g.fillStyle = f.derived ? muted : fg;
      g.fillText(`${f.check ? 'check ' : ''}${f.derived ? '(' : ''}${f.name}=${f.value}${f.derived ? ')' : ''}`, x0 + 2, top - 10);
    }
    // A leader before the first field and before each later section: the
    // mark and space just ahead of a field that follows a gap.
    g.fillStyle = muted;
    this.fields.forEach((f, i) => {
      const before = i === 0 ? 0 : Math.max(...this.fields.slice(0, i).map((e) => e.to));
      if (i === 0 ? f.from > 0 : f.from > before + 2 && f.from - 2 < starts.length)
        g.fillText('leader', x(starts[i === 0 ? 0 : f.from - 2]) + 2, top - 10);
    });
    // The capture.
    g.fillStyle = mark;
    for (let i = 0; i < this.signal.length; i++) {
      const x0 = x(starts[i]), x1 = x(starts[i] + this.signal[i]);
      if (x1 < 0 || x0 > w) continue;
      if (this.highlight.has(i)) { g.fillStyle = diff; g.fillRect(x0, top - 4, Math.max(1, x1 - x0), low - top + 8); g.fillStyle = mark; }
      if (i % 2 === 0) g.fillRect(x0, high, Math.max(1, x1 - x0), low - high);
    }
    // The decode's rendering, as a line over the marks.
    if (this.overlay) {
      g.strokeStyle = over;
      g.lineWidth = 2;
      g.beginPath();
      let t = 0;
      g.moveTo(x(0), low);
      this.overlay.forEach((d, i) => {
        const y = i % 2 === 0 ? high - 8 : low;
        g.lineTo(x(t), y); t += d; g.lineTo(x(t), y);
      });
      g.stroke();
      g.lineWidth = 1;
    }
    // The time axis.
    g.fillStyle = muted;
    // Ticks at 1, 2 or 5 times a power of ten, at least 70 px apart.
    const least = this.view.span * 70 / w, power = Math.pow(10, Math.floor(Math.log10(least)));
    const step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= least);
    for (let t = Math.ceil(this.view.start / step) * step; t < this.view.start + this.view.span; t += step) {
      g.fillRect(x(t), low + 24, 1, 5);
      g.fillText(t >= 1000 ? `${(t / 1000).toFixed(step >= 1000 ? 0 : 1)} ms` : `${t} µs`, x(t) + 2, low + 40);
    }
    const info = this.info || {};
    this.legend.innerHTML = '';
    const add = (cls, text) => { const s = document.createElement('span'); s.className = cls; s.textContent = text; this.legend.append(s); };
    add('m', '▮ capture');
    if (this.overlay) add('o', `— ${this.overlayLabel}`);
    if (info.carrierHz) add('', `carrier ${(info.carrierHz / 1000).toFixed(1)} kHz`);
    else if (info.carrierHz === 0) add('', 'no carrier');
    if (info.duty) add('', `duty ${Math.round(info.duty * 100)} %`);
    add('', `${this.signal.length} durations, ${(this.total / 1000).toFixed(1)} ms`);
  }
}
