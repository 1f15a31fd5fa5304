// Hands clicks on links that ask for a new window to the system's default handler.
(invoke) => {
  const handedOverSchemes = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  const nearestLink = (event) => {
    for (const target of event.composedPath()) {
      if (target && target.tagName === 'A') return target;
    }
    return null;
  };

  const urlToHandOver = (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return null;
    const link = nearestLink(event);
    if (!link || !link.hasAttribute('href')) return null;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return null;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return null;
    }
    return handedOverSchemes.has(url.protocol) ? url.href : null;
  };

  window.addEventListener('click', (event) => {
    const url = urlToHandOver(event);
    if (url === null) return;
    event.preventDefault();
    invoke('opener.open_url', { url }).catch(() => {});
  });
}
