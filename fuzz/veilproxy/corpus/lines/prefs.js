2// Mozilla User Preferences
user_pref("network.proxy.type", 4);
// user_pref("network.proxy.http", "x");
user_pref("network.proxy.http_port", 3128);
