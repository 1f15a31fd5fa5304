// The dialog member of the global script object, when that object exists.
(invoke) => {
  const api = window.__TESSAVIN__;
  if (typeof api !== 'object' || api === null) return;

  api.dialog = {
    message: (message, options = {}) => invoke('dialog.message', { ...options, message }),
    confirm: (message, options = {}) => invoke('dialog.confirm', { ...options, message }),
    open: (options = {}) => invoke('dialog.open', options),
    save: (options = {}) => invoke('dialog.save', options),
  };
}
