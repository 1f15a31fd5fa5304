import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const scope = 'https://localhost:47443/';
const workerSource = readFileSync(new URL('../src/offline/service-worker.js', import.meta.url), 'utf8');

function buildOf(files) {
  const entries = Object.entries(files).map(([path, body]) => ({
    path,
    sha256: createHash('sha256').update(body).digest('hex'),
  }));
  return { version: createHash('sha256').update(JSON.stringify(entries)).digest('hex').slice(0, 16), files: entries };
}

const older = {
  'notepad.php': '<script src="assets/index-old.js"></script>',
  'assets/index-old.js': 'ancienne',
  'assets/index.css': 'body {}',
};
const newer = {
  'notepad.php': '<script src="assets/index-new.js"></script>',
  'assets/index-new.js': 'nouvelle',
  'assets/index.css': 'body {}',
};

// The origin's caches, shared by the workers of every build, as the engine keeps them.
class CacheStorageStandIn {
  caches = new Map();
  async open(name) {
    if (!this.caches.has(name)) this.caches.set(name, new Map());
    const entries = this.caches.get(name);
    return {
      match: async (url) => entries.get(String(url))?.clone(),
      put: async (url, response) => void entries.set(String(url), response),
    };
  }
  async keys() {
    return [...this.caches.keys()];
  }
  async delete(name) {
    return this.caches.delete(name);
  }
  bodies(name) {
    return Promise.all(
      [...(this.caches.get(name) ?? new Map())].map(async ([url, response]) => [
        url.slice(scope.length),
        await response.clone().text(),
      ]),
    ).then(Object.fromEntries);
  }
}

// The page's server: the files of the build it serves, or none when it is unreachable.
class ServerStandIn {
  files = null;
  async fetch(request) {
    const url = typeof request === 'string' ? request : request.url;
    if (!this.files) throw new TypeError('Could not connect to localhost: Connection refused');
    const body = this.files[url.slice(scope.length).split('?')[0]];
    return new Response(body ?? 'introuvable', { status: body === undefined ? 404 : 200 });
  }
}

// One build's worker, run as the engine runs it: its handlers called with events whose
// waitUntil and respondWith promises are awaited.
function startWorker(build, { caches, server }) {
  const handlers = {};
  const self = {
    registration: { scope },
    addEventListener: (type, handler) => (handlers[type] = handler),
    skipWaiting: async () => {},
  };
  const context = { self, caches, fetch: (request) => server.fetch(request), crypto, Response, URL, TextEncoder };
  vm.runInNewContext(`const pageBuild = ${JSON.stringify(build)};\n${workerSource}`, context);
  const dispatch = async (type, fields = {}) => {
    const waits = [];
    let answer = null;
    handlers[type]?.({ ...fields, waitUntil: (promise) => waits.push(promise), respondWith: (r) => (answer = r) });
    await Promise.all(waits);
    return answer;
  };
  return {
    install: () => dispatch('install'),
    activate: () => dispatch('activate'),
    async get(path, mode = 'no-cors') {
      const answer = await dispatch('fetch', { request: { url: scope + path, method: 'GET', mode } });
      return answer && (await answer).text();
    },
  };
}

// An origin's caches and its server serving `served`, with the worker of `files`' build on them.
function origin(files, served = files) {
  const caches = new CacheStorageStandIn();
  const server = new ServerStandIn();
  server.files = served;
  const kept = () => caches.bodies(`tessavin-page-${buildOf(files).version}`);
  return { caches, server, kept, worker: startWorker(buildOf(files), { caches, server }) };
}

test('a build kept whole is served while the server is unreachable, and only its own files', async () => {
  const { caches, server, kept, worker } = origin(older);
  await worker.install();
  await worker.activate();
  assert.deepEqual(await kept(), older);

  server.files = null;
  for (const [path, body] of Object.entries(older)) assert.equal(await worker.get(path), body, path);
  assert.equal(await worker.get('notepad.php?x=1', 'navigate'), older['notepad.php'], 'the page with a query');
  assert.equal(await worker.get('autre.html'), null, 'a file of no build goes to the network untouched');
  caches.caches.get(`tessavin-page-${buildOf(older).version}`).delete(`${scope}assets/index.css`);
  await assert.rejects(worker.get('assets/index.css'), TypeError, 'a file lost from the cache is the network error');
});

test('while the server answers, its files are shown, not the kept ones', async () => {
  const { server, worker } = origin(older);
  await worker.install();
  server.files = { ...older, 'notepad.php': 'corrigée sur le serveur' };
  assert.equal(await worker.get('notepad.php', 'navigate'), 'corrigée sur le serveur');
});

test("a build is never kept with another build's bytes", async () => {
  // The server went on to the newer build while the older one's worker was being installed.
  const { caches, server, kept, worker } = origin(older, { ...older, 'notepad.php': newer['notepad.php'] });
  await assert.rejects(worker.install(), /is not the file of build/);
  assert.deepEqual(await kept(), {}, 'nothing of the set kept');

  // A file of a kept build lost since comes back at the next load, from its own build only.
  server.files = older;
  await worker.install();
  caches.caches.get(`tessavin-page-${buildOf(older).version}`).delete(`${scope}assets/index-old.js`);
  server.files = newer;
  await worker.get('notepad.php', 'navigate');
  assert.equal((await kept())['assets/index-old.js'], undefined);
  server.files = older;
  await worker.get('notepad.php', 'navigate');
  assert.deepEqual(await kept(), older);
});

test('the newer build takes over whole once kept, and the older one is let go', async () => {
  const { caches, server, worker: first } = origin(older);
  await first.install();
  await first.activate();
  await caches.open('autre-chose');

  server.files = newer;
  const second = startWorker(buildOf(newer), { caches, server });
  await second.install();
  server.files = null;
  assert.equal(await first.get('notepad.php', 'navigate'), older['notepad.php'], 'the older until the newer is active');
  await second.activate();
  assert.deepEqual((await caches.keys()).sort(), ['autre-chose', `tessavin-page-${buildOf(newer).version}`]);
  for (const [path, body] of Object.entries(newer)) assert.equal(await second.get(path), body, path);
});
