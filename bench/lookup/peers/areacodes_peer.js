// A peer lookup: the npm package "areacodes" answers where a North American phone number is from.
const AreaCodes = require('areacodes');

new AreaCodes().get(process.argv[2], (error, data) => {
  if (error) {
    console.error(String(error));
    process.exit(1);
  }
  console.log(`${data.city}, ${data.state}`);
});
