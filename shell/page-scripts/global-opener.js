// The opener member of the global script object, when that object exists.
(invoke) => {
  const api = window.__TESSAVIN__;
  if (typeof api !== 'object' || api === null) return;

  api.opener = {
    open_url: (url) => invoke('opener.open_url', { url }),
    open_path: (path) => invoke('opener.open_path', { path }),
    reveal_item_in_dir: (path) => invoke('opener.reveal_item_in_dir', { path }),
  };
}
