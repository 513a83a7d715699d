// Loads a gallery page in headless Chromium and reports, as JSON on
// stdout, what a person would see of it:
//   node gallery_browser.js CHROMIUM PAGE.html WIDTH HEIGHT
// every image (loaded, its natural width, its drawn width against its
// card's), how many lines each card's stats line takes and whether it is
// cut short, how many cards
// stand in the first row, and every error the console shows (console
// calls, uncaught exceptions, and the browser's own log: resources that
// failed to load). The browser is driven over the DevTools protocol on a
// pipe (--remote-debugging-pipe: messages on file descriptors 3 and 4,
// each ended by a zero byte), which needs no port, no WebSocket and no
// package beyond Node itself. Exit code 0 when the page was looked at, 2
// when it could not be.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const url = require('url');

if (process.argv.length !== 6) {
  console.error('usage: node gallery_browser.js CHROMIUM PAGE.html WIDTH HEIGHT');
  process.exit(2);
}
const [chromium, page, width, height] = process.argv.slice(2);
const kTimeoutMs = 60000;

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gallery-browser-'));
const flags = [
  '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
  '--remote-debugging-pipe', 'about:blank',
];
// Chromium's sandbox refuses to start as root; anyone else keeps it.
if (process.getuid && process.getuid() === 0) flags.unshift('--no-sandbox');

const browser = childProcess.spawn(chromium, flags, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
let browserLog = '';
browser.stderr.on('data', (d) => { browserLog += d; });
const toBrowser = browser.stdio[3];
const fromBrowser = browser.stdio[4];

let nextId = 1;
const waiting = new Map();
const listeners = [];
let received = Buffer.alloc(0);
fromBrowser.on('data', (chunk) => {
  received = Buffer.concat([received, chunk]);
  let end;
  while ((end = received.indexOf(0)) >= 0) {
    const message = JSON.parse(received.subarray(0, end).toString('utf8'));
    received = received.subarray(end + 1);
    if (message.id !== undefined && waiting.has(message.id)) {
      const {resolve, reject, method} = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) reject(new Error(`${method}: ${message.error.message}`));
      else resolve(message.result);
    } else if (message.method) {
      for (const listen of listeners) listen(message);
    }
  }
});

function send(method, params = {}, sessionId = undefined) {
  const id = nextId++;
  const message = {id, method, params};
  if (sessionId) message.sessionId = sessionId;
  return new Promise((resolve, reject) => {
    waiting.set(id, {resolve, reject, method});
    toBrowser.write(JSON.stringify(message) + '\0');
  });
}

// The profile goes once the browser has ended: a browser still writing
// into it would make its removal fail.
let finishing = false;
function finish(code, report, started = true) {
  if (finishing) return;
  finishing = true;
  if (report) process.stdout.write(JSON.stringify(report, null, 1) + '\n');
  const done = () => {
    try {
      fs.rmSync(profile, {recursive: true, force: true, maxRetries: 5});
    } catch (e) {
      console.error(`gallery_browser: ${profile} stays: ${e.message}`);
    }
    process.exit(code);
  };
  if (!started || browser.exitCode !== null || browser.signalCode !== null) return done();
  browser.once('exit', done);
  browser.kill('SIGKILL');
}

// What the page shows, measured inside it once everything has loaded.
function measure() {
  const images = Array.from(document.images).map((img) => {
    const card = img.closest('figure');
    const style = card ? getComputedStyle(card) : null;
    const inner = card ? card.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) : 0;
    return {
      src: img.getAttribute('src'),
      complete: img.complete,
      naturalWidth: img.naturalWidth,
      drawnWidth: img.getBoundingClientRect().width,
      drawnHeight: img.getBoundingClientRect().height,
      cardWidth: inner,
    };
  });
  const stats = Array.from(document.querySelectorAll('figure figcaption')).map((caption) => {
    const line = caption.querySelector('p:not(.warning)');
    if (!line) return null;
    const range = document.createRange();
    range.selectNodeContents(line);
    const tops = new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top)));
    return {name: caption.querySelector('h2').textContent, text: line.textContent, lines: tops.size,
            cut: line.scrollWidth > line.clientWidth};
  }).filter((s) => s);
  const cards = Array.from(document.querySelectorAll('figure'));
  const firstTop = cards.length ? Math.round(cards[0].getBoundingClientRect().top) : 0;
  const columns = cards.filter((c) => Math.round(c.getBoundingClientRect().top) === firstTop).length;
  return {images, stats, columns, cards: cards.length};
}

(async () => {
  const timer = setTimeout(() => {
    console.error(`gallery_browser: no answer from ${chromium} within ${kTimeoutMs / 1000} s\n${browserLog}`);
    finish(2);
  }, kTimeoutMs);
  browser.on('error', (e) => {
    console.error(`gallery_browser: cannot start ${chromium} (scripts/setup.sh installs chromium): ${e.message}`);
    finish(2, null, false);
  });

  const {targetId} = await send('Target.createTarget', {url: 'about:blank'});
  const {sessionId} = await send('Target.attachToTarget', {targetId, flatten: true});
  const consoleErrors = [];
  let loaded;
  const load = new Promise((resolve) => { loaded = resolve; });
  listeners.push((m) => {
    if (m.sessionId !== sessionId) return;
    if (m.method === 'Runtime.consoleAPICalled' && (m.params.type === 'error' || m.params.type === 'assert'))
      consoleErrors.push({source: 'console', text: m.params.args.map((a) => a.value ?? a.description).join(' ')});
    else if (m.method === 'Runtime.exceptionThrown')
      consoleErrors.push({source: 'exception', text: m.params.exceptionDetails.text});
    else if (m.method === 'Log.entryAdded' && m.params.entry.level === 'error')
      consoleErrors.push({source: m.params.entry.source, text: `${m.params.entry.text} ${m.params.entry.url || ''}`});
    else if (m.method === 'Page.loadEventFired')
      loaded();
  });
  for (const domain of ['Page', 'Runtime', 'Log']) await send(`${domain}.enable`, {}, sessionId);
  await send('Emulation.setDeviceMetricsOverride',
             {width: Number(width), height: Number(height), deviceScaleFactor: 1, mobile: false}, sessionId);
  const navigation = await send('Page.navigate', {url: url.pathToFileURL(path.resolve(page)).href}, sessionId);
  if (navigation.errorText) throw new Error(`the page does not load: ${navigation.errorText}`);
  await load;
  const result = await send('Runtime.evaluate', {expression: `(${measure.toString()})()`, returnByValue: true},
                            sessionId);
  if (result.exceptionDetails) throw new Error(`measuring the page failed: ${result.exceptionDetails.text}`);
  clearTimeout(timer);
  await send('Browser.close').catch(() => {});
  finish(0, Object.assign({viewport: [Number(width), Number(height)], console: consoleErrors}, result.result.value));
})().catch((e) => {
  console.error(`gallery_browser: ${e.message}\n${browserLog}`);
  finish(2);
});
