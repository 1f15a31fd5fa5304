// The page scripts on their own, in a bare script context with a recording invoke().
// The real program runs them through the bridge extension (see the end-to-end tests).

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const scriptsDir = new URL('../../shell/page-scripts/', import.meta.url);

// Evaluates one page script (a function expression) in `context` and calls it with `argument`.
function runScript(name, context, argument) {
  const source = readFileSync(new URL(name, scriptsDir), 'utf8');
  const script = vm.runInContext(source, context, { filename: name });
  return script(argument);
}

function pageContext(extra = {}, globals = {}) {
  const listeners = {};
  const window = {
    addEventListener: (type, listener) => { listeners[type] = listener; },
    ...extra,
  };
  // The context has builtins of its own, so a test may tamper with them safely.
  const context = vm.createContext({ window, URL, ...globals });
  return { context, window, listeners };
}

// Objects made inside the context have that context's prototypes: compare them as JSON.
const plain = (value) => JSON.parse(JSON.stringify(value));

function recordingInvoke(answer = () => Promise.resolve(null)) {
  const calls = [];
  const invoke = (name, args) => {
    calls.push([name, args]);
    return answer(name, args);
  };
  return { invoke, calls };
}

// Links and clicks --------------------------------------------------------------------------

const link = (href, target = '', tagName = 'A') => ({
  tagName,
  href,
  target,
  hasAttribute: (name) => name === 'href' && href !== null,
});

function click({ path, button = 0, ctrlKey = false, shiftKey = false, metaKey = false,
  altKey = false, defaultPrevented = false }) {
  return {
    button, ctrlKey, shiftKey, metaKey, altKey, defaultPrevented,
    prevented: false,
    composedPath: () => path,
    preventDefault() { this.prevented = true; },
  };
}

const span = { tagName: 'SPAN' };
const blankHttps = link('https://example.test/a', '_blank');

test('new-window link clicks are handed to the opener, others stay in the page', () => {
  const cases = [
    ['https, target _blank', { path: [blankHttps] }, 'https://example.test/a'],
    ['http, target _blank', { path: [link('http://example.test/', '_blank')] }, 'http://example.test/'],
    ['mailto, target _blank', { path: [link('mailto:a@b.test', '_blank')] }, 'mailto:a@b.test'],
    ['tel, target _blank', { path: [link('tel:+3312345', '_blank')] }, 'tel:+3312345'],
    ['ftp, target _blank', { path: [link('ftp://example.test/', '_blank')] }, null],
    ['javascript:, target _blank', { path: [link('javascript:void 0', '_blank')] }, null],
    ['same-window link', { path: [link('https://example.test/')] }, null],
    ['target _self', { path: [link('https://example.test/', '_self')] }, null],
    ['ctrl held', { path: [link('https://example.test/')], ctrlKey: true }, 'https://example.test/'],
    ['shift held', { path: [link('https://example.test/')], shiftKey: true }, 'https://example.test/'],
    ['meta held', { path: [blankHttps], metaKey: true }, null],
    ['alt held', { path: [blankHttps], altKey: true }, null],
    ['middle button', { path: [blankHttps], button: 1 }, null],
    ['already handled', { path: [blankHttps], defaultPrevented: true }, null],
    ['link found up the path', { path: [span, blankHttps, span] }, 'https://example.test/a'],
    ['nearest link has no href', { path: [link(null, '_blank'), blankHttps] }, null],
    ['no link on the path', { path: [span] }, null],
    ['SVG link element', { path: [link('https://example.test/', '_blank', 'a')] }, null],
  ];
  for (const [label, event, expected] of cases) {
    const { context, listeners } = pageContext();
    const { invoke, calls } = recordingInvoke();
    runScript('opener-links.js', context, invoke);
    const fired = click(event);
    listeners.click(fired);
    const expectedCalls = expected === null ? [] : [['opener.open_url', { url: expected }]];
    assert.deepEqual(plain(calls), expectedCalls, label);
    assert.equal(fired.prevented, expected !== null, `${label}: default action cancelled`);
  }
});

// alert and confirm -------------------------------------------------------------------------

test('alert asks for a message box and returns at once, whatever the answer', async () => {
  const { context, window } = pageContext();
  const { invoke, calls } = recordingInvoke(() => Promise.reject(new Error('refused')));
  runScript('dialogs.js', context, invoke);
  assert.equal(window.alert('Bonjour'), undefined);
  assert.equal(window.alert(), undefined);
  assert.equal(window.alert(42), undefined);
  assert.deepEqual(plain(calls), [
    ['dialog.message', { message: 'Bonjour' }],
    ['dialog.message', { message: '' }],
    ['dialog.message', { message: '42' }],
  ]);
  await new Promise((resolve) => setImmediate(resolve));  // a rejection left unhandled fails here
});

test('confirm returns the promise of the dialog service confirmation', async () => {
  const { context, window } = pageContext();
  const refusal = 'Command dialog.confirm not allowed by ACL';
  const { invoke, calls } = recordingInvoke(() => Promise.reject(refusal));
  runScript('dialogs.js', context, invoke);
  await assert.rejects(window.confirm('Sûr ?'), (error) => error === refusal);
  assert.deepEqual(plain(calls), [['dialog.confirm', { message: 'Sûr ?' }]]);
});

// The global object ----------------------------------------------------------------------------

test('the dialog and opener members add nothing and throw nothing without the global object', () => {
  for (const script of ['global-dialog.js', 'global-opener.js']) {
    for (const missing of [undefined, null, 'text']) {
      const { context, window } = pageContext({ __TESSAVIN__: missing });
      const before = Object.keys(window);
      const { invoke, calls } = recordingInvoke();
      assert.doesNotThrow(() => runScript(script, context, invoke), script);
      assert.deepEqual(Object.keys(window), before, script);
      assert.equal(window.__TESSAVIN__, missing, script);
      assert.deepEqual(calls, [], script);
    }
  }
});

test('each member calls its operation with its arguments', async () => {
  const { context, window } = pageContext();
  const { invoke, calls } = recordingInvoke();
  for (const script of ['global-core.js', 'global-dialog.js', 'global-opener.js']) {
    runScript(script, context, invoke);
  }
  const api = window.__TESSAVIN__;
  const cases = [
    [() => api.core.invoke('read_text_file', { path: 'a' }), 'read_text_file', { path: 'a' }],
    [() => api.app.name(), 'app.name', {}],
    [() => api.app.version(), 'app.version', {}],
    [() => api.app.identifier(), 'app.identifier', {}],
    [() => api.app.shell_version(), 'app.shell_version', {}],
    [() => api.window.title(), 'window.title', {}],
    [() => api.window.inner_size(), 'window.inner_size', {}],
    [() => api.window.is_maximized(), 'window.is_maximized', {}],
    [() => api.window.toggle_maximize(), 'window.toggle_maximize', {}],
    [() => api.window.set_title('T'), 'window.set_title', { title: 'T' }],
    [() => api.window.close(), 'window.close', {}],
    [() => api.dialog.message('M', { kind: 'error' }), 'dialog.message', { kind: 'error', message: 'M' }],
    [() => api.dialog.confirm('C'), 'dialog.confirm', { message: 'C' }],
    [() => api.dialog.open({ multiple: true }), 'dialog.open', { multiple: true }],
    [() => api.dialog.save(), 'dialog.save', {}],
    [() => api.opener.open_url('https://e.test/'), 'opener.open_url', { url: 'https://e.test/' }],
    [() => api.opener.open_path('/tmp'), 'opener.open_path', { path: '/tmp' }],
    [() => api.opener.reveal_item_in_dir('/tmp/a'), 'opener.reveal_item_in_dir', { path: '/tmp/a' }],
  ];
  for (const [call, name, args] of cases) {
    calls.length = 0;
    await call();
    assert.deepEqual(plain(calls), [[name, args]], name);
  }
});

// The bridge script ---------------------------------------------------------------------------

function bridgeWith(nativeAnswer) {
  // A class of this context's own: a test that tampers with it leaves Node's alone.
  const { context } = pageContext({}, { TextDecoder: class extends TextDecoder {} });
  const sent = [];
  const native = (name, json, rawKeys, rawTexts, rawLengths, resolve, reject, decode) => {
    const raw = Array.from({ length: rawKeys.length }, (_, index) => index);
    sent.push(rawKeys.length === 0 ? [name, json]
      : [name, json, raw.map((i) => rawKeys[i]), raw.map((i) => rawTexts[i]),
         raw.map((i) => rawLengths[i])]);
    nativeAnswer(resolve, reject, decode);
  };
  return { invoke: runScript('bridge.js', context, native), sent, context };
}

test('the bridge sends the name and the arguments as JSON, and settles with the answer', async () => {
  const { invoke, sent } = bridgeWith((resolve) => resolve('réponse'));
  assert.equal(await invoke('read_text_file', { path: 'é' }), 'réponse');
  await invoke('open_from_arg');
  await invoke('open_from_arg', null);
  await invoke(42, [1]);
  assert.deepEqual(sent, [
    ['read_text_file', '{"path":"é"}'],
    ['open_from_arg', '{}'],
    ['open_from_arg', '{}'],
    ['42', '[1]'],
  ]);

  const failing = bridgeWith((resolve, reject) => reject('Command x not allowed by ACL'));
  await assert.rejects(failing.invoke('x'), (error) => error === 'Command x not allowed by ACL');
});

test('arguments that cannot become JSON reject the call without sending it', async () => {
  const { invoke, sent } = bridgeWith((resolve) => resolve(null));
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(invoke('write_text_file', { big: 1n }), (e) => typeof e === 'string');
  await assert.rejects(invoke('write_text_file', cyclic), (e) => typeof e === 'string');
  assert.deepEqual(sent, []);
});

test('the bridge keeps working whatever the page replaces after it', async () => {
  const long = 'é'.repeat(70000);
  const tamperings = [
    'JSON.stringify = () => "tampered"; Promise = null;',
    'String.prototype.isWellFormed = () => true; Function.prototype.call = () => true;',
    'Array.prototype[Symbol.iterator] = function* () { yield "tampered"; };',
    'Object.defineProperty(Array.prototype, "0", { set() {}, configurable: true });',
    'Object.defineProperty(Object.prototype, "content", { set() {}, configurable: true });',
    'Object.prototype.toJSON = () => "tampered"; Object.prototype.get = () => 1;',
    'Object.keys = () => [];',
    'TextDecoder.prototype.decode = () => "tampered"; TextDecoder = null;',
  ];
  for (const tampering of tamperings) {
    const { invoke, sent, context } = bridgeWith((resolve, reject, decode) => resolve(
      decode(new TextEncoder().encode('décodé'))));
    vm.runInContext(tampering, context);
    assert.equal(await invoke('open_from_arg', { a: 1 }), 'décodé', tampering);
    await invoke('write_text_file', { path: 'p', content: long });
    // A lone surrogate never goes raw, where it would be cut short.
    await invoke('write_text_file', { path: 'p', content: `${long}\ud800` });
    assert.deepEqual(sent, [
      ['open_from_arg', '{"a":1}'],
      ['write_text_file', '{"path":"p"}', ['content'], [long], [70000]],
      ['write_text_file', JSON.stringify({ path: 'p', content: `${long}\ud800` })],
    ], tampering);
  }
});

test('long reply texts become strings exactly, a byte order mark and all', async () => {
  const texts = ['', 'ascii', '\ufeffé à ç', '’ 😀 \u0000 \u2028 fin\r\n', 'é'.repeat(70000)];
  for (const expected of texts) {
    const { invoke } = bridgeWith((resolve, reject, decode) => resolve(
      decode(new TextEncoder().encode(expected).buffer)));
    assert.equal(await invoke('read_text_file', { path: 'p' }), expected);
  }
});

test('long text members travel raw beside the JSON, unless they are not valid Unicode', async () => {
  const { invoke, sent } = bridgeWith((resolve) => resolve(null));
  const long = 'é"\\\n'.repeat(20000);
  const broken = 'a\ud800'.repeat(40000);
  await invoke('write_text_file', { path: 'p', content: long, short: 'court' });
  await invoke('write_text_file', { path: 'p', content: broken });
  await invoke('x', [long]);
  assert.deepEqual(sent[0], ['write_text_file', '{"path":"p","short":"court"}', ['content'], [long],
    [long.length]]);
  assert.deepEqual(sent[1], ['write_text_file', JSON.stringify({ path: 'p', content: broken })]);
  assert.deepEqual(sent[2], ['x', JSON.stringify([long])]);
});
