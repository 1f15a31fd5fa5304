// The editor's look. Colours are CSS variables from styles.css, so light and
// dark follow the system without reconfiguring the editor.
import { EditorView } from '@codemirror/view';
import { HighlightStyle, syntaxHighlighting } from '@codemirror/language';
import { tags } from '@lezer/highlight';
import { logTags } from '../modes/log.js';

export const editorTheme = EditorView.theme({
  '&': {
    height: '100%',
    color: 'var(--editor-text)',
    backgroundColor: 'var(--editor-background)',
    fontSize: 'var(--editor-font-size)',
  },
  '&.cm-focused': { outline: 'none' },
  '.cm-scroller': { fontFamily: 'var(--editor-font)', lineHeight: '1.5' },
  '.cm-content': { caretColor: 'var(--caret)', padding: '6px 0' },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--caret)', borderLeftWidth: '2px' },
  // The caret blinks by caret-blink.js's timer; CodeMirror names its animation on the layer's own style.
  '.cm-cursorLayer': { animation: 'none !important' },
  '.cm-scroller.cm-caretHidden > .cm-cursorLayer': { visibility: 'hidden' },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, ::selection': {
    backgroundColor: 'var(--selection) !important',
  },
  '.cm-activeLine': { backgroundColor: 'var(--active-line)' },
  '.cm-gutters': {
    backgroundColor: 'var(--editor-background)',
    color: 'var(--gutter-text)',
    border: 'none',
    borderRight: '1px solid var(--border)',
  },
  '.cm-activeLineGutter': { backgroundColor: 'var(--active-line)', color: 'var(--editor-text)' },
  '.cm-lineNumbers .cm-gutterElement': { padding: '0 10px 0 14px' },
  '.cm-searchMatch': { backgroundColor: 'var(--search-match)', outline: '1px solid var(--search-match-border)' },
  '.cm-searchMatch.cm-searchMatch-selected': { backgroundColor: 'var(--search-match-selected)' },
  '.cm-selectionMatch': { backgroundColor: 'var(--selection-match)' },
  '.cm-matchingBracket, &.cm-focused .cm-matchingBracket': {
    backgroundColor: 'var(--selection-match)',
    outline: 'none',
  },
  '.cm-panels': { backgroundColor: 'var(--chrome)', color: 'var(--text)' },
  '.cm-panels.cm-panels-top': { borderBottom: '1px solid var(--border)' },
  '.cm-panels.cm-panels-bottom': { borderTop: '1px solid var(--border)' },
  '.cm-panel': { fontFamily: 'var(--ui-font)', fontSize: '13px' },
  '.cm-panel input[type=text], .cm-textfield': {
    font: 'inherit',
    color: 'var(--text)',
    backgroundColor: 'var(--field)',
    border: '1px solid var(--border-strong)',
    borderRadius: '6px',
    padding: '4px 8px',
  },
  '.cm-panel input[type=text]:focus, .cm-textfield:focus': {
    outline: '2px solid var(--accent)',
    outlineOffset: '-1px',
  },
  '.cm-button': {
    font: 'inherit',
    color: 'var(--text)',
    backgroundImage: 'none',
    backgroundColor: 'var(--button)',
    border: '1px solid var(--border-strong)',
    borderRadius: '6px',
    padding: '3px 10px',
  },
  '.cm-button:hover': { backgroundColor: 'var(--button-hover)' },
  '.cm-panel.cm-search label, .cm-panel.cm-goto-line label': { fontSize: '13px' },
  '.cm-search-count': { display: 'inline-block', minWidth: '9em', margin: '0 0.5em', color: 'var(--muted)' },
  '.cm-goto-line-error': { marginLeft: '10px', color: 'var(--syntax-invalid)' },
  '.cm-search-error': { margin: '4px 0 0', color: 'var(--syntax-invalid)', fontSize: '13px' },
  '.cm-search .cm-textfield[aria-invalid=true]': {
    borderColor: 'var(--syntax-invalid)',
    boxShadow: 'inset 0 0 0 1px var(--syntax-invalid)',
  },
  // Keyboard focus is always visible, in the panels as everywhere.
  '.cm-button:focus-visible, .cm-panel input[type=checkbox]:focus-visible, .cm-panel button[name=close]:focus-visible, .cm-dialog-close:focus-visible':
    {
      outline: '2px solid var(--accent)',
      outlineOffset: '1px',
    },
  '.cm-panel button[name=close]': { color: 'var(--muted)', fontSize: '18px', right: '8px' },
  '.cm-tooltip': { backgroundColor: 'var(--menu)', color: 'var(--text)', border: '1px solid var(--border)' },
  '.cm-specialChar': { color: 'var(--syntax-invalid)' },
  // Shown with the spaces: each non-breaking space its own colour and sign, the line ends as ¶.
  '.cm-nbsp, .cm-nnbsp': { position: 'relative', borderRadius: '2px' },
  '.cm-nbsp': { backgroundColor: 'color-mix(in srgb, var(--syntax-keyword) 22%, transparent)' },
  '.cm-nnbsp': { backgroundColor: 'color-mix(in srgb, var(--syntax-invalid) 22%, transparent)' },
  '.cm-nbsp::after, .cm-nnbsp::after': {
    position: 'absolute',
    left: '0',
    right: '0',
    textAlign: 'center',
    color: 'var(--muted)',
    pointerEvents: 'none',
  },
  '.cm-nbsp::after': { content: '"°"' },
  '.cm-nnbsp::after': { content: '"·"' },
  '.cm-line-end': { color: 'var(--muted)', opacity: '0.7', paddingLeft: '1px', userSelect: 'none' },
});

const highlightStyle = HighlightStyle.define([
  { tag: [tags.keyword, tags.operatorKeyword, tags.modifier], color: 'var(--syntax-keyword)' },
  { tag: [tags.string, tags.special(tags.string), tags.regexp], color: 'var(--syntax-string)' },
  { tag: [tags.number, tags.bool, tags.null, tags.atom], color: 'var(--syntax-number)' },
  { tag: [tags.comment, tags.meta], color: 'var(--syntax-comment)', fontStyle: 'italic' },
  { tag: [tags.propertyName, tags.attributeName], color: 'var(--syntax-property)' },
  { tag: [tags.typeName, tags.className, tags.tagName, tags.namespace], color: 'var(--syntax-type)' },
  { tag: [tags.function(tags.variableName), tags.function(tags.propertyName)], color: 'var(--syntax-function)' },
  { tag: tags.variableName, color: 'var(--syntax-variable)' },
  { tag: [tags.punctuation, tags.separator, tags.bracket], color: 'var(--syntax-punctuation)' },
  { tag: [tags.heading], color: 'var(--syntax-keyword)', fontWeight: '700' },
  { tag: tags.strong, fontWeight: '700' },
  { tag: tags.emphasis, fontStyle: 'italic' },
  { tag: tags.strikethrough, textDecoration: 'line-through' },
  { tag: [tags.link, tags.url], color: 'var(--syntax-link)', textDecoration: 'underline' },
  { tag: tags.monospace, color: 'var(--syntax-string)' },
  { tag: tags.invalid, color: 'var(--syntax-invalid)' },
  { tag: logTags.error, color: 'var(--syntax-invalid)', fontWeight: '700' },
  { tag: logTags.warning, color: 'var(--syntax-warning)', fontWeight: '700' },
  { tag: logTags.info, color: 'var(--syntax-function)' },
  { tag: logTags.debug, color: 'var(--syntax-comment)' },
  { tag: logTags.date, color: 'var(--syntax-number)' },
]);

export const editorHighlighting = syntaxHighlighting(highlightStyle);
