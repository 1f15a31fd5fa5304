// The global script object: calls by name, application information and window queries.
(invoke) => {
  const call = (name) => () => invoke(name, {});

  window.__TESSAVIN__ = {
    core: {
      invoke: (name, args) => invoke(name, args),
    },
    app: {
      name: call('app.name'),
      version: call('app.version'),
      identifier: call('app.identifier'),
      shell_version: call('app.shell_version'),
    },
    window: {
      title: call('window.title'),
      inner_size: call('window.inner_size'),
      is_maximized: call('window.is_maximized'),
      toggle_maximize: call('window.toggle_maximize'),
      set_title: (title) => invoke('window.set_title', { title }),
      close: call('window.close'),
    },
  };
}
