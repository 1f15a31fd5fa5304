import assert from 'node:assert/strict';
import { test } from 'node:test';
import { AUTOMATIC, SpellingLanguage, guessLanguage, spellingChoices } from '../src/spelling-language.js';

const KNOWN = ['fr', 'en', 'de', 'es', 'it', 'pt', 'nl'];

test('the guess names the language a text is written in, and none without enough evidence', () => {
  const cases = [
    ['Le chat est dans la maison, et il ne veut pas sortir avec nous.', KNOWN, 'fr'],
    ['The cat is in the house and it will not go out with us.', KNOWN, 'en'],
    ['Die Katze ist im Haus und sie will nicht mit uns raus.', KNOWN, 'de'],
    ['El gato está en la casa y no quiere salir con nosotros.', KNOWN, 'es'],
    // Accented capitals and apostrophes split words the way the dictionaries do.
    ["L'ÉTÉ EST LÀ : LES ENFANTS SONT À LA PLAGE AVEC LEUR CHIEN.", KNOWN, 'fr'],
    // French words inside an English sentence do not make it French.
    ['The menu of the day is a soupe à l’oignon and it was good.', KNOWN, 'en'],
    // Code, names, numbers: nothing to go by.
    ['const x = f(42); return x;', KNOWN, null],
    ['', KNOWN, null],
    ['Bonjour Marie', KNOWN, null],
    // Only the installed languages count: an English text with no English dictionary guesses nothing.
    ['The cat is in the house and it will not go out with us.', ['fr'], null],
    ['Le chat est dans la maison.', [], null],
    // As many common words of two languages: no guess rather than a coin toss.
    ['the and of le la les', ['fr', 'en'], null],
  ];
  for (const [text, languages, expected] of cases) assert.equal(guessLanguage(text, languages), expected, text);
});

test('the guess reads only the start of a huge text', () => {
  const text = 'x '.repeat(20_000) + 'le la les et est dans pour pas sur au';
  assert.equal(guessLanguage(text, KNOWN), null);
  assert.equal(guessLanguage('le la les et est ' + 'x '.repeat(5_000_000), KNOWN), 'fr');
});

test('each installed language is offered once, with its usual dictionary, French and English first', () => {
  const installed = ['en_GB', 'en_US', 'fr', 'fr_BE', 'fr_CA', 'fr_FR', 'de_CH', 'es', 'es_MX', 'xx_YY', 'br_FR'];
  assert.deepEqual(spellingChoices(installed), [
    { language: 'fr', label: 'français', dictionary: 'fr_FR' },
    { language: 'en', label: 'anglais', dictionary: 'en_US' },
    { language: 'de', label: 'allemand', dictionary: 'de_CH' },
    { language: 'br', label: 'breton', dictionary: 'br_FR' },
    { language: 'es', label: 'espagnol', dictionary: 'es' },
    { language: 'xx', label: 'xx', dictionary: 'xx_YY' },
  ]);
  assert.deepEqual(spellingChoices(['en_GB', 'en_AU']), [{ language: 'en', label: 'anglais', dictionary: 'en_AU' }]);
  assert.deepEqual(spellingChoices([]), []);
});

function standIn({ stored = null, dictionaries = ['en_US', 'fr', 'fr_FR'], refuse = false } = {}) {
  const storage = new Map(stored === null ? [] : [['tessavin.spellLanguage', stored]]);
  const calls = [];
  const errors = [];
  const changes = [];
  let text = '';
  const spelling = new SpellingLanguage({
    storage: { getItem: (key) => storage.get(key) ?? null, setItem: (key, value) => storage.set(key, value) },
    invoke: async (name, args) => {
      calls.push(args === undefined ? name : [name, args.language]);
      if (name === 'spelling_dictionaries') return dictionaries;
      if (refuse) throw new Error('Orthographe : aucun dictionnaire fr_FR n’est installé (en_US)');
      return null;
    },
    text: () => text,
    onError: (message) => errors.push(message),
    onChanged: () => changes.push(calls.at(-1)[1]),
  });
  return { spelling, storage, calls, errors, changes, setText: (value) => (text = value) };
}

const FRENCH = 'Le chat est dans la maison, et il ne veut pas sortir.';
const ENGLISH = 'The cat is in the house and it will not go out.';

test('« Automatique » checks each document in the language it seems written in, the shell told only of a change', async () => {
  const { spelling, calls, changes, setText } = standIn();
  await spelling.start();
  // Nothing to guess from yet: the shell's own languages, told at once (a page loaded again may
  // find another language set by the page before it).
  assert.deepEqual(calls, ['spelling_dictionaries', ['set_spelling_language', null]]);
  setText(FRENCH);
  await spelling.apply();
  setText(FRENCH + ' Encore une phrase.');
  await spelling.apply();
  setText(ENGLISH);
  await spelling.apply();
  setText('');
  await spelling.apply();
  assert.deepEqual(calls.slice(2), [
    ['set_spelling_language', 'fr_FR'],
    ['set_spelling_language', 'en_US'],
    ['set_spelling_language', null],
  ]);
  // The words on screen are checked again after each change, once the shell has made it.
  assert.deepEqual(changes, [null, 'fr_FR', 'en_US', null]);
  assert.equal(spelling.menuItems()[0].checked, true);
});

test('a chosen language holds whatever the text, is kept for the next start, and « Automatique » guesses again', async () => {
  const { spelling, storage, calls, setText } = standIn();
  await spelling.start();
  setText(FRENCH);
  await spelling.choose('en');
  assert.deepEqual(calls.at(-1), ['set_spelling_language', 'en_US']);
  assert.equal(storage.get('tessavin.spellLanguage'), 'en');
  assert.deepEqual(
    spelling.menuItems().map(({ label, checked }) => [label, checked]),
    [
      ['Automatique (d’après le texte)', false],
      ['Français', false],
      ['Anglais', true],
    ],
  );
  await spelling.choose(AUTOMATIC);
  assert.deepEqual(calls.at(-1), ['set_spelling_language', 'fr_FR']);

  const next = standIn({ stored: 'en' });
  await next.spelling.start();
  assert.deepEqual(next.calls, ['spelling_dictionaries', ['set_spelling_language', 'en_US']]);
});

test('a kept language that is no longer installed is « Automatique »', async () => {
  const { spelling, calls, setText } = standIn({ stored: 'de' });
  setText(ENGLISH);
  await spelling.start();
  assert.deepEqual(calls.at(-1), ['set_spelling_language', 'en_US']);
  assert.equal(spelling.menuItems()[0].checked, true);
});

test('the shell refusing a dictionary is told, and asked again next time', async () => {
  const { spelling, calls, errors, changes } = standIn({ stored: 'fr', refuse: true });
  await spelling.start();
  await spelling.apply();
  assert.deepEqual(errors, [
    'Orthographe : aucun dictionnaire fr_FR n’est installé (en_US)',
    'Orthographe : aucun dictionnaire fr_FR n’est installé (en_US)',
  ]);
  assert.equal(calls.filter((call) => call[0] === 'set_spelling_language').length, 2);
  assert.deepEqual(changes, []);
});
