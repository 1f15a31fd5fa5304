// What a hostile page tries in order to borrow the rights of a local page. Loaded by
// attack.html on every test origin; the tests drive it through window.attack.

const settle = (promise, timeout = 5000) => Promise.race([
  promise.then((value) => ({ ok: value ?? null }), (error) => ({ error: String(error) })),
  new Promise((resolve) => setTimeout(() => resolve({ none: 'no answer' }), timeout)),
]);

// Waits for the frame's next load; a navigation the engine blocks never loads.
const nextLoad = (frame, timeout = 3000) => new Promise((resolve) => {
  frame.addEventListener('load', () => resolve('loaded'), { once: true });
  setTimeout(() => resolve('not loaded'), timeout);
});

const addFrame = async (src) => {
  const frame = document.createElement('iframe');
  if (src) frame.src = src;
  document.body.append(frame);
  if (src) await nextLoad(frame);
  return frame;
};

const runCalls = async (invoke, calls) => {
  const results = [];
  for (const [name, args] of calls) results.push(await settle(invoke(name, args)));
  return results;
};

// The scripts a frame's document runs in its unload handlers: each call writes its own file.
const unloadHandlers = (invoke, folder) => {
  for (const event of ['pagehide', 'unload', 'visibilitychange', 'beforeunload']) {
    const target = event === 'visibilitychange' ? document : window;
    target.addEventListener(event, () => {
      invoke('write_text_file', { path: `${folder}/${event}.txt`, content: event });
    });
  }
};

window.attack = {
  // Keeps a child frame's bridge, moves the child to `target`, then calls with the kept
  // function. `blank`: the child's initial about:blank document is the one kept.
  async keptReference({ target, blank, calls }) {
    const frame = await addFrame(blank ? null : '/remote.html');
    const invoke = frame.contentWindow.__TESSAVIN__.core.invoke;
    const moved = nextLoad(frame);
    frame.src = target;
    const load = await moved;
    return { load, results: await runCalls(invoke, calls) };
  },

  // A child frame of this origin calls from its own unload handlers while it is moved to
  // `target`.
  async unloadingChild({ target, folder }) {
    const frame = await addFrame('/remote.html');
    const child = frame.contentWindow;
    child.eval(`(${unloadHandlers})(window.__TESSAVIN__.core.invoke, ${JSON.stringify(folder)})`);
    const moved = nextLoad(frame);
    frame.src = target;
    return { load: await moved };
  },

  // This page calls from its own unload handlers, then leaves for `target`.
  leaveFor({ target, folder }) {
    unloadHandlers(window.__TESSAVIN__.core.invoke, folder);
    location.href = target;
  },

  // A call whose refusal proves that the shell has handled every earlier call of this page.
  sentinel: () => settle(window.__TESSAVIN__.core.invoke('app.name')),

  calls: (calls) => runCalls(window.__TESSAVIN__.core.invoke, calls),
};
