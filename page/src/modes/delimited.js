// A light colouring for CSV and TSV: each column in its own colour, quoted
// fields (which may span lines) read as one field.

const COLUMN_STYLES = ['variableName', 'string', 'number', 'keyword', 'typeName', 'atom'];

export function delimitedMode(separator) {
  return {
    name: separator === '\t' ? 'tsv' : 'csv',
    startState: () => ({ column: 0, inQuotes: false }),
    copyState: (state) => ({ ...state }),
    token(stream, state) {
      if (stream.sol() && !state.inQuotes) state.column = 0;
      const style = COLUMN_STYLES[state.column % COLUMN_STYLES.length];
      if (state.inQuotes || stream.peek() === '"') {
        if (!state.inQuotes) stream.next();
        state.inQuotes = true;
        while (!stream.eol()) {
          if (stream.next() === '"') {
            if (stream.peek() === '"') stream.next();
            else {
              state.inQuotes = false;
              break;
            }
          }
        }
        return style;
      }
      if (stream.eat(separator)) {
        state.column++;
        return 'punctuation';
      }
      while (!stream.eol() && stream.peek() !== separator) stream.next();
      return style;
    },
  };
}
