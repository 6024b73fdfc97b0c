// The fonts ship inside the page bundle; nothing is fetched at run time.
import '@fontsource-variable/geist';
import '@fontsource-variable/jetbrains-mono';
import '@fontsource-variable/fraunces';
import './tokens.css';

export * from './colors';
