// A diff shown alone in a modal, read-only, with « Fermer »: Escape closes it too.
import { closeButtons, runModal } from './modal.js';
import { DiffView, countsLabel, layoutToggle } from './diff-view.js';

/** Shows the diff from `before` to `after` (CodeMirror texts), each named by its label; resolves once closed. */
export function showDiff({ title, before, after, beforeLabel, afterLabel }) {
  const dialog = document.createElement('dialog');
  dialog.className = 'choice-dialog diff-dialog';
  dialog.setAttribute('aria-label', title);
  const heading = Object.assign(document.createElement('h2'), { className: 'dialog-title', textContent: title });
  const caption = Object.assign(document.createElement('p'), { className: 'diff-dialog-caption' });
  const host = Object.assign(document.createElement('div'), { className: 'diff-dialog-host' });
  let diff = null;
  const draw = () => {
    diff?.destroy();
    diff = new DiffView(host, { before, after, beforeLabel, afterLabel, sideBySide: layout.sideBySide });
    caption.textContent = `${beforeLabel} → ${afterLabel}\u00a0: ${countsLabel(diff.counts)}`;
  };
  const layout = layoutToggle(draw);
  const { close, buttons } = closeButtons();
  dialog.append(heading, caption, host, layout.element, buttons);
  document.body.append(dialog);
  draw();
  const closed = runModal(dialog, {
    cancelValue: null,
    setUp: (finish) => close.addEventListener('click', () => finish(null)),
  });
  diff.focus();
  return closed.finally(() => {
    diff.destroy();
    dialog.remove();
  });
}
