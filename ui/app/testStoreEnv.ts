// Unit tests that draw screens import this first: the window's store is then made as the
// program makes it, from the browser environment, at its first use.
import { provideStoreEnv } from '../store/port';
import { browserEnv } from './storeEnv';

provideStoreEnv(browserEnv);
